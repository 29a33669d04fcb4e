"""Whole answers of fixed requests, compared byte for byte with stored texts.

Only what is fresh on every call is masked: generated ids, the current time and measured
durations. Everything else (keys, their order, values, spacing) must stay exactly as stored.
Regenerate the stored texts only on purpose: python3 test_golden_answers.py --write
"""
import json
import pathlib
import re
import sys

import pytest

import halvenmoor_engine as hm

GOLDEN = pathlib.Path(__file__).parent / "golden" / "answers.txt"
TENANT = "6f1e9a52-31c4-4d0b-9a8e-2b7d5c0e4f11"
AGENT = "0f8fad5b-d9cb-469f-a165-70867728950e"
FIXED_TEXTS = {TENANT, AGENT, "1970-01-01T00:00:00+00:00", "2099-01-01T00:00:00Z"}
UUID = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")
INSTANT = re.compile(r"\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d| UTC)")
DURATION = re.compile(r'"(evaluation_time_ms|duration_ms|latency_ms)":[0-9.e+-]+')


def mask(text):
    keep = lambda pattern, label: lambda m: m.group(0) if m.group(0) in FIXED_TEXTS else label
    text = UUID.sub(keep(UUID, "<uuid>"), text)
    text = INSTANT.sub(keep(INSTANT, "<instant>"), text)
    return DURATION.sub(lambda m: f'"{m.group(1)}":<ms>', text)


def forbid(effect=None, when=None):
    head = f'@enforcement_effect("{effect}")\n' if effect else ""
    return head + "forbid(principal, action, resource)" + (f" when {{ {when} }}" if when else "") + ";"


W1 = {f"w1-{i}": f'permit(principal == User::"u{i}", action == Action::"read", resource) '
                 f"when {{ context.level >= {i % 5} }};" for i in range(10)}
W2 = {f"w2-{i}": f'permit(principal == User::"u{i}", action == Action::"read", resource == Document::"d{i % 50}") '
                 "when { context.mfa == true };" for i in range(10)}
DELETE = {"no-delete": 'forbid(principal, action == Action::"delete", resource) when { context.level < 9 };'}
OBLIGATIONS = {
    "ob-met": '@obligate_max_items("10")\n@obligate_redact("ssn")\npermit(principal, action, resource) '
              "when { context.level > 1 };",
    "ob-unmet": '@obligate_max_items("2")\n@obligate_redact("email")\npermit(principal, action, resource) '
                "when { context.level > 100 };",
}
INTENT = {"objective": "find the report", "category": "research", "risk_level": "low"}

SCENARIOS = {
    "w1-allow": (W1 | DELETE, {"principal": 'User::"u3"', "context": {"level": 4}}),
    "w1-deny": (W1 | DELETE, {"principal": 'User::"u3"', "context": {"level": 1}}),
    "w1-delete": (W1 | DELETE, {"principal": 'User::"u3"', "action": 'Action::"delete"', "context": {"level": 4}}),
    "w2-allow": (W2 | DELETE, {"principal": 'User::"u7"', "resource": 'Document::"d7"', "context": {"mfa": True}}),
    "w2-error": (W2 | DELETE, {"principal": 'User::"u7"', "resource": 'Document::"d7"', "context": {}}),
    "obligations": (OBLIGATIONS, {"context": {"level": 5}}),
    "intent-warning": ({"all": "permit(principal, action, resource);"},
                       {"action": 'Action::"Read"', "resource": 'Secret::"s"', "intent": INTENT}),
    "intent-approval": ({"all": "permit(principal, action, resource);"},
                        {"intent": {**INTENT, "risk_level": "critical"}}),
    "intent-expired": ({"all": "permit(principal, action, resource);"},
                       {"intent": {**INTENT, "expires_at": "2000-01-01T00:00:00Z"}}),
    "monitor": ({"p": "permit(principal, action, resource);", "o": forbid("observe")}, {}),
    "escalate-observe": ({"p": "permit(principal, action, resource);", "e": forbid("escalate"),
                          "o": forbid("observe")}, {}),
    "attenuate": ({"p": "permit(principal, action, resource);",
                   "a": '@enforcement_effect("attenuate")\n@attenuate_allow_tools("search, fetch")\n'
                        "forbid(principal, action, resource);"}, {}),
    "gate": ({"p": "permit(principal, action, resource);", "g": forbid("require_approval")},
             {"request_id": "r-1", "execution_id": "x-1", "session_id": "s-1"}),
    "terminate": ({"p": '@obligate_max_items("3")\npermit(principal, action, resource);', "t": forbid("terminate"),
                   "o": forbid("observe")}, {}),
    "sever": ({"s": forbid("sever_subtree")}, {"context": {"run_handle_id": "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}}),
    "agent-revoke": ({"r": forbid("revoke"), "t": forbid("terminate")},
                     {"principal": f'Agent::"{AGENT}"', "context": {"tenant_id": TENANT}, "intent": INTENT}),
    "agent-allow": ({"p": "permit(principal, action, resource) when { context.tenant_id != \"\" };"},
                    {"principal": f'Agent::"{AGENT}"', "context": {"tenant_id": TENANT, "b": [1, 25, "x"], "a": {}},
                     "execution_id": "exec-1", "parent_execution_id": "exec-0"}),
    "inactive-and-empty": ({"off": {"code": "permit(principal, action, resource);", "active": False}}, {"request_id": "r-2", "context": {"nested": {"z": "", "a": [True, False]}}}),
}


def load(engine, policies):
    for policy_id, code in policies.items():
        members = code if isinstance(code, dict) else {"code": code}
        engine.add_policy(json.dumps({"id": policy_id, "name": f"{policy_id} policy", **members}))


def answer(name):
    policies, members = SCENARIOS[name]
    engine = hm.PolicyEngine()
    load(engine, policies)
    request = {"principal": 'User::"u1"', "action": 'Action::"read"', "resource": 'Document::"d1"', **members}
    return mask(engine.authorize(json.dumps(request)))


def stored():
    lines = GOLDEN.read_text(encoding="utf-8").splitlines()
    return dict(line.split("\t", 1) for line in lines)


@pytest.mark.parametrize("name", list(SCENARIOS))
def test_answers_are_unchanged(name):
    assert answer(name) == stored()[name]


def test_every_scenario_has_a_stored_answer():
    assert set(stored()) == set(SCENARIOS)


if __name__ == "__main__" and sys.argv[1:] == ["--write"]:
    GOLDEN.parent.mkdir(exist_ok=True)
    GOLDEN.write_text("".join(f"{name}\t{answer(name)}\n" for name in SCENARIOS), encoding="utf-8")
