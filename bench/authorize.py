"""Authorize calls per second through the Python module, for 1, 100 and 1000 loaded policies.

Run after `pip install .`: python3 bench/authorize.py
"""
import json
import time

import halvenmoor_engine as hm

REQUEST = json.dumps({
    "principal": 'User::"alice"',
    "action": 'Action::"read"',
    "resource": 'Document::"q3-report"',
    "context": {"channel": "api", "mfa": True, "hour": 14, "labels": ["finance"]},
    "request_id": "9b2d8c1e-7f4a-4c55-9a0e-3f6b1d2c8e71",
})


def policy(i):
    if i == 0:
        code = 'permit(principal == User::"alice", action == Action::"read", resource) when { context.mfa == true };'
    elif i % 2:
        code = f'forbid(principal, action == Action::"delete", resource) when {{ context.labels.contains("l{i}") }};'
    else:
        code = f'permit(principal == User::"user{i}", action, resource) when {{ context.hour < 18 }};'
    return json.dumps({"id": f"policy-{i}", "name": f"policy {i}", "code": code})


def main():
    for count in (1, 100, 1000):
        engine = hm.PolicyEngine()
        for i in range(count):
            engine.add_policy(policy(i))
        rounds = 300 if count == 1000 else 3000
        start = time.perf_counter()
        for _ in range(rounds):
            engine.authorize(REQUEST)
        elapsed = time.perf_counter() - start
        print(f"{count:5d} policies: {rounds / elapsed:10.0f} authorize calls/s ({elapsed / rounds * 1e6:.1f} us each)")


if __name__ == "__main__":
    main()
