"""Authorize calls per second through the Python module, for 1, 10, 100 and 1000 loaded policies,
and what a caller pays around each call: `json.dumps` of the request dict, `authorize`, and
`json.loads` of the answer (which lists every evaluated policy, so it grows with them).

Run after `pip install .`: python3 bench/authorize.py
"""
import json
import time

import halvenmoor_engine as hm

REQUEST_DICT = {
    "principal": 'User::"alice"',
    "action": 'Action::"read"',
    "resource": 'Document::"q3-report"',
    "context": {"channel": "api", "mfa": True, "hour": 14, "labels": ["finance"]},
    "request_id": "9b2d8c1e-7f4a-4c55-9a0e-3f6b1d2c8e71",
}
REQUEST = json.dumps(REQUEST_DICT)


def policy(i):
    if i == 0:
        code = 'permit(principal == User::"alice", action == Action::"read", resource) when { context.mfa == true };'
    elif i % 2:
        code = f'forbid(principal, action == Action::"delete", resource) when {{ context.labels.contains("l{i}") }};'
    else:
        code = f'permit(principal == User::"user{i}", action, resource) when {{ context.hour < 18 }};'
    return json.dumps({"id": f"policy-{i}", "name": f"policy {i}", "code": code})


def per_call_us(call, rounds):
    """The best of five batches, in microseconds per call: noise only ever adds time."""
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(rounds):
            call()
        best = min(best, (time.perf_counter() - start) / rounds)
    return best * 1e6


def main():
    print(f"{'policies':>8} {'calls/s':>9} {'dumps us':>9} {'authorize us':>13} {'loads us':>9} {'answer bytes':>13}")
    for count in (1, 10, 100, 1000):
        engine = hm.PolicyEngine()
        for i in range(count):
            engine.add_policy(policy(i))
        rounds = 200 if count == 1000 else 2000
        answer = engine.authorize(REQUEST)
        dumps_us = per_call_us(lambda: json.dumps(REQUEST_DICT), rounds)
        authorize_us = per_call_us(lambda: engine.authorize(REQUEST), rounds)
        loads_us = per_call_us(lambda: json.loads(answer), rounds)
        print(f"{count:>8} {1e6 / authorize_us:>9.0f} {dumps_us:>9.1f} {authorize_us:>13.1f} {loads_us:>9.1f} "
              f"{len(answer):>13}")


if __name__ == "__main__":
    main()
