"""What loading policies one by one costs, through the Python module.

For each size n: the microseconds per policy of n `add_policy` calls on a fresh engine (one
permit per principal with a `context` test), the first `authorize` after them (which
publishes the loaded policies), a later `authorize`, and one `add_policy` followed by one
`authorize` at that size (a host that mixes loads and requests). Flat microseconds per policy
across sizes mean linear loading.

Run after `pip install .` (or with PYTHONPATH at another install, to set two builds side by side):
    python3 bench/load.py [--sizes 10000,40000,100000]
"""
import argparse
import json
import time

import halvenmoor_engine as hm

REQUEST = json.dumps({"principal": 'User::"u1"', "action": 'Action::"read"', "resource": 'Document::"d"',
                      "context": {"level": 4}})


def policy(i):
    code = f'permit(principal == User::"u{i}", action == Action::"read", resource) when {{ context.level >= {i % 5} }};'
    return json.dumps({"id": f"p{i}", "name": f"p{i}", "code": code})


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def measure(n, texts, mixed_rounds=20):
    engine = hm.PolicyEngine()

    def load():
        for text in texts[:n]:
            engine.add_policy(text)
    load_s = seconds(load)
    first_s = seconds(lambda: engine.authorize(REQUEST))
    later_s = min(seconds(lambda: engine.authorize(REQUEST)) for _ in range(5))

    extra = iter(policy(n + i) for i in range(mixed_rounds))

    def load_then_ask():
        engine.add_policy(next(extra))
        engine.authorize(REQUEST)
    mixed_s = min(seconds(load_then_ask) for _ in range(mixed_rounds))
    return load_s, first_s, later_s, mixed_s


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sizes", default="10000,40000,100000")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    texts = [policy(i) for i in range(max(sizes))]
    print(f"{'policies':>9} {'us/policy':>10} {'load s':>8} {'1st authorize ms':>17} "
          f"{'authorize ms':>13} {'load+authorize ms':>18}")
    for n in sizes:
        load_s, first_s, later_s, mixed_s = measure(n, texts)
        print(f"{n:>9} {load_s / n * 1e6:>10.1f} {load_s:>8.2f} {first_s * 1e3:>17.2f} "
              f"{later_s * 1e3:>13.2f} {mixed_s * 1e3:>18.2f}", flush=True)


if __name__ == "__main__":
    main()
