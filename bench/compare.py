"""Authorize calls per second against the reference Cedar, side by side in one process.

Each workload loads the same policies into a PolicyEngine and into the peer (parsed once),
asks both the same requests, checks that every decision agrees, and prints calls per second
and the ratio ours / peer at 10, 100, 1,000 and 10,000 policies.

The peer is `cedar-python` (import name `cedar`, Python 3.12); without it the script falls
back to `cedarpy.is_authorized_batch`, timing one batch of all the rounds per workload so that
the policies are parsed once per batch.

    python3.12 -m pip install cedar-python==0.1.4 .
    python3.12 bench/compare.py [--sizes 10,100] [--seconds 1.0] [--workloads W1,W2,W3]
"""
import argparse
import json
import time

import halvenmoor_engine as hm

TURNS = 3
FORBID = 'forbid(principal, action == Action::"delete", resource) unless { principal == User::"admin" };'


def w1_policy(i):
    # The `context.` token keeps every policy in the engine's pre-selection.
    return (f'permit(principal == User::"u{i}", action == Action::"read", resource) '
            f'when {{ context.level >= {i % 5} }};')


def w2_policy(i):
    return (f'permit(principal == User::"u{i}", action == Action::"read", resource == Document::"d{i % 50}") '
            f'when {{ context.mfa == true }};')


def w3_policy(i):
    # Any principal: a request with `group` g satisfies every fourth policy.
    return f'permit(principal, action == Action::"read", resource) when {{ context.group == {i % 4} }};'


def w1_requests(n):
    return [
        (f"u{n // 2}", "read", "d1", {"level": 4}),
        (f"u{n - 1}", "read", "d2", {"level": 0}),
        ("nobody", "read", "d3", {"level": 4}),
        (f"u{n // 3}", "delete", "d4", {"level": 4}),
    ]


def w2_requests(n):
    return [
        (f"u{n // 2}", "read", f"d{(n // 2) % 50}", {"mfa": True}),
        (f"u{n - 1}", "read", f"d{(n - 1) % 50}", {"mfa": False}),
        (f"u{n // 3}", "read", "d999", {"mfa": True}),
        (f"u{n // 4}", "delete", "d4", {"mfa": True}),
    ]


def w3_requests(n):
    return [
        ("u1", "read", "d1", {"group": 0}),
        ("u2", "read", "d2", {"group": 3}),
        ("u3", "read", "d3", {"group": 9}),
        ("u4", "delete", "d4", {"group": 1}),
    ]


WORKLOADS = {
    "W1": ("principal ==, context.level >=", w1_policy, w1_requests),
    "W2": ("principal ==, resource ==, context.mfa", w2_policy, w2_requests),
    "W3": ("a quarter satisfied", w3_policy, w3_requests),
}


def policy_texts(make, n):
    return [make(i) for i in range(n)] + [FORBID]


def our_engine(texts):
    engine = hm.PolicyEngine()
    for i, code in enumerate(texts):
        engine.add_policy(json.dumps({"id": f"policy{i}", "name": f"policy {i}", "code": code}))
    return engine


def our_requests(requests):
    return [json.dumps({
        "principal": f'User::"{p}"', "action": f'Action::"{a}"', "resource": f'Document::"{r}"',
        "context": ctx, "request_id": "9b2d8c1e-7f4a-4c55-9a0e-3f6b1d2c8e71",
    }) for p, a, r, ctx in requests]


def time_calls(call, items, seconds):
    """Calls per second of `call` over `items`, cycled for about `seconds`."""
    for item in items:
        call(item)
    calls = 0
    start = time.perf_counter()
    elapsed = 0.0
    while elapsed < seconds:
        for item in items:
            call(item)
        calls += len(items)
        elapsed = time.perf_counter() - start
    return calls / elapsed


class CedarPythonPeer:
    name = "cedar-python"

    def __init__(self, texts):
        import cedar
        self.cedar = cedar
        # Ids policy0, policy1, ... in the order of the text.
        self.policies = cedar.PolicySet("\n".join(texts))
        self.authorizer = cedar.Authorizer()

    def requests(self, requests):
        c = self.cedar
        return [c.Request(c.EntityUid("User", p), c.EntityUid("Action", a), c.EntityUid("Document", r),
                          c.Context(ctx)) for p, a, r, ctx in requests]

    def decide(self, request):
        return self.authorizer.is_authorized(request, self.policies).decision

    def calls_per_second(self, requests, seconds):
        return time_calls(lambda r: self.authorizer.is_authorized(r, self.policies), requests, seconds)


class CedarpyPeer:
    name = "cedarpy (batch)"

    def __init__(self, texts):
        import cedarpy
        self.cedarpy = cedarpy
        self.text = "\n".join(texts)

    def requests(self, requests):
        return [{"principal": f'User::"{p}"', "action": f'Action::"{a}"', "resource": f'Document::"{r}"',
                 "context": ctx} for p, a, r, ctx in requests]

    def decide(self, request):
        result = self.cedarpy.is_authorized_batch([request], self.text, [])[0]
        return "Allow" if result.allowed else "Deny"

    def calls_per_second(self, requests, seconds):
        rounds = 1
        while True:
            batch = requests * rounds
            start = time.perf_counter()
            self.cedarpy.is_authorized_batch(batch, self.text, [])
            elapsed = time.perf_counter() - start
            if elapsed >= seconds or rounds >= 1 << 16:
                return len(batch) / elapsed
            rounds *= 2


def make_peer(texts):
    try:
        return CedarPythonPeer(texts)
    except ImportError:
        return CedarpyPeer(texts)


def run(workload, size, seconds):
    _, make_policy, make_requests = WORKLOADS[workload]
    texts = policy_texts(make_policy, size)
    requests = make_requests(size)
    engine = our_engine(texts)
    peer = make_peer(texts)
    ours_in = our_requests(requests)
    peer_in = peer.requests(requests)

    answers = [json.loads(engine.authorize(r)) for r in ours_in]
    ours = [a["decision"] for a in answers]
    theirs = [peer.decide(r) for r in peer_in]
    if ours != theirs:
        raise SystemExit(f"{workload} at {size} policies: decisions differ: ours {ours}, peer {theirs}")
    answer_kb = sum(len(engine.authorize(r)) for r in ours_in) / len(ours_in) / 1024

    # Alternating turns, best of each side: a busy machine slows one turn, not a whole side.
    ours_rate = peer_rate = 0.0
    for _ in range(TURNS):
        ours_rate = max(ours_rate, time_calls(engine.authorize, ours_in, seconds / TURNS))
        peer_rate = max(peer_rate, peer.calls_per_second(peer_in, seconds / TURNS))
    return peer.name, ours_rate, peer_rate, answer_kb, ours


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="10,100,1000,10000")
    parser.add_argument("--seconds", type=float, default=1.0, help="time spent on each side of each row")
    parser.add_argument("--workloads", default=",".join(WORKLOADS))
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]

    print(f"{'workload':<10}{'policies':>9}{'ours/s':>11}{'peer/s':>11}{'ratio':>8}{'answer':>10}  decisions")
    for workload in args.workloads.split(","):
        for size in sizes:
            peer, ours_rate, peer_rate, answer_kb, decisions = run(workload, size, args.seconds)
            print(f"{workload:<10}{size:>9}{ours_rate:>11.0f}{peer_rate:>11.0f}{ours_rate / peer_rate:>7.2f}x"
                  f"{answer_kb:>8.1f}KB  {','.join(decisions)} (agree)", flush=True)
    print(f"peer: {peer}; ratio: our authorize calls per second over the peer's")


if __name__ == "__main__":
    main()
