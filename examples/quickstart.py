"""Quick start: load a Cedar policy and ask the engine for decisions."""
import json

import halvenmoor_engine as hm

engine = hm.PolicyEngine()
print("halvenmoor_engine", hm.version(), "ready:", engine.ready())

engine.add_policy(json.dumps({
    "name": "alice reads documents",
    "code": 'permit(principal == User::"alice", action == Action::"read", resource is Document);',
}))
engine.add_policy(json.dumps({
    "name": "no reading over plain http",
    "code": 'forbid(principal, action == Action::"read", resource) when { context.channel == "http" };',
}))

for principal, channel in (('User::"alice"', "api"), ('User::"mallory"', "api"), ('User::"alice"', "http")):
    answer = json.loads(engine.authorize(json.dumps({
        "principal": principal,
        "action": 'Action::"read"',
        "resource": 'Document::"q3-report"',
        "context": {"channel": channel},
    })))
    print(f"{principal} over {channel} -> {answer['decision']} | {answer['reason']}")

parent = {"allowed_tools": ["search", "fetch"], "allowed_resources": [{"matcher": "doc-*"}],
          "allowed_intents": ["research"], "max_depth": 2, "time_budget_seconds": 600, "depth": 0}
child = {"allowed_tools": ["search"], "allowed_resources": [], "allowed_intents": ["research"],
         "max_depth": 1, "time_budget_seconds": 60}
print("sub-agent scope:", json.loads(engine.attenuate_scope(json.dumps(parent), json.dumps(child)))["decision"])
