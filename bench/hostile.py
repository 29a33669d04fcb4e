"""Growth of one call's cost under hostile input, through the Python module.

Each case runs at size n and 4n and prints the times and their ratio: about 4
to 5 is linear or n log n, 16 would be quadratic. The approval-request case
prints memory instead: what the process holds after n and 4n requests with
1 MiB objectives, where a bounded store stays flat (a ratio near 1). The
colliding-ids case builds its ids with a small C++ program ($CXX, default c++).

Run after `pip install .` (or with PYTHONPATH at a private install):
    python3 bench/hostile.py [--scale S]
--scale multiplies every n (default 1).
"""
import argparse
import functools
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import halvenmoor_engine as hm

PERMIT_ALL = 'permit(principal, action, resource);'


def engine_with(code, policy_id="p"):
    engine = hm.PolicyEngine()
    engine.add_policy(json.dumps({"id": policy_id, "name": policy_id, "code": code}))
    return engine


def request(context, intent=None):
    body = {"principal": 'User::"alice"', "action": 'Action::"read"', "resource": 'Document::"d"',
            "context": context}
    if intent is not None:
        body["intent"] = intent
    return json.dumps(body)


def timed(call, repeats=3):
    """The fastest of a few runs: the machine's noise only ever adds time."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def authorize_with(code, make_context):
    engine = engine_with(code)

    def run(n):
        text = request(make_context(n))
        return timed(lambda: engine.authorize(text))
    return run


def extension_ips(n):
    return {"s": [{"__extn": {"fn": "ip", "arg": f"10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}"}}
                  for i in range(n)]}


def negated_pairs(n):
    return {"s": [[i, -i] for i in range(1, n + 1)]}


def two_int_sets(n):
    return {"s": list(range(n)), "t": list(range(n - 1, -1, -1))}


def load_policy(make_code):
    def run(n):
        text = json.dumps({"id": "p", "name": "p", "code": make_code(n)})
        return timed(lambda: hm.PolicyEngine().add_policy(text))
    return run


def wide_record(n):
    keys = ", ".join(f"k{i}: {i}" for i in range(n))
    return f'permit(principal, action, resource) when {{ {{{keys}}} has k0 }};'


def many_annotations(n):
    return "".join(f'@a{i}("v") ' for i in range(n)) + PERMIT_ALL


def satisfied_permits_with_obligations(n):
    """One authorize that n satisfied permits answer, each with its own redact name."""
    engine = hm.PolicyEngine()
    for i in range(n):
        code = f'@obligate_redact("f{i}") @obligate_max_items("{i + 1}") {PERMIT_ALL}'
        engine.add_policy(json.dumps({"id": f"p{i}", "name": f"p{i}", "code": code}))
    text = request({})
    engine.authorize(text)
    return timed(lambda: engine.authorize(text))


# Prints the first n ids "permit-NNNNNNNNNN" whose std::hash (libstdc++'s) has its low
# 15 bits zero: they would crowd one bucket of any table of up to 32768 slots that took
# the low bits of that unkeyed hash, as the tables of policy ids once did.
COLLIDING_IDS_SOURCE = r"""
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
int main(int argc, char** argv) {
    long want = std::atol(argv[1]);
    char id[] = "permit-0000000000";
    const std::string_view text(id, sizeof id - 1);
    while (want > 0) {
        if ((std::hash<std::string_view>{}(text) & 0x7fff) == 0) { std::puts(id); --want; }
        for (char* digit = id + sizeof id - 2; ++*digit > '9'; --digit) *digit = '0';
    }
}
"""


@functools.cache
def colliding_ids(n):
    """Built and run with the C++ compiler $CXX (default c++), so it uses libstdc++'s std::hash."""
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work, "colliding_ids.cpp")
        source.write_text(COLLIDING_IDS_SOURCE, encoding="ascii")
        program = str(pathlib.Path(work, "colliding_ids"))
        subprocess.run([os.environ.get("CXX", "c++"), "-O2", "-o", program, str(source)], check=True)
        return subprocess.run([program, str(n)], stdout=subprocess.PIPE, text=True, check=True).stdout.split()


def ordinary_ids(n):
    return [f"permit-{i:010d}" for i in range(n)]


def permits_with_ids(make_ids):
    """Authorize against n permits of every request under the ids `make_ids(n)`."""
    def run(n):
        engine = hm.PolicyEngine()
        for policy_id in make_ids(n):
            engine.add_policy(json.dumps({"id": policy_id, "name": policy_id, "code": PERMIT_ALL}))
        text = request({})
        return timed(lambda: engine.authorize(text))
    return run


def listed_names(n):
    """n names, each listed twice and the second time padded: 2n fields, n kept."""
    return ", ".join(f"f{i}, f{i // 2} " for i in range(n))


def redact_list(n):
    return f'@obligate_redact("{listed_names(n)}") {PERMIT_ALL}'


def attenuate_list(n):
    # Tool lists are read only on a policy whose effect is attenuate.
    return f'@enforcement_effect("attenuate") @attenuate_allow_tools("{listed_names(n)}") {PERMIT_ALL}'


def rss_mib():
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS in /proc/self/status")


def approval_growth(n):
    """MiB the process gains over n calls that each record an approval request."""
    # Research at critical risk needs an approval: each call is denied and leaves a request behind.
    engine = engine_with(PERMIT_ALL)
    intent = {"objective": "x" * (1 << 20), "category": "research", "risk_level": "critical"}
    text = request({}, intent)
    engine.authorize(text)
    before = rss_mib()
    for _ in range(n):
        engine.authorize(text)
    return rss_mib() - before


def approval_memory(n):
    # A fresh process per size: memory the allocator kept from another run would hide growth.
    child = subprocess.run([sys.executable, __file__, "--approval-calls", str(n)],
                           stdout=subprocess.PIPE, text=True, check=True)
    return float(child.stdout)


CASES = [
    ("context set of distinct ip extension values", authorize_with(PERMIT_ALL, extension_ips), 10_000, "s"),
    ("context set of [i, -i] pairs", authorize_with(PERMIT_ALL, negated_pairs), 10_000, "s"),
    ("containsAll over two integer sets",
     authorize_with('permit(principal, action, resource) when { context.s.containsAll(context.t) };',
                    two_int_sets), 25_000, "s"),
    ("policy with one record literal of n keys", load_policy(wide_record), 25_000, "s"),
    ("policy with n annotations", load_policy(many_annotations), 25_000, "s"),
    ("satisfied permits, each with its own obligations", satisfied_permits_with_obligations, 1_000, "s"),
    ("policy whose @obligate_redact lists n names, each twice", load_policy(redact_list), 20_000, "s"),
    ("attenuate policy whose @attenuate_allow_tools lists n names, each twice", load_policy(attenuate_list),
     20_000, "s"),
    # Ids of one form, the second chosen to share the low 15 bits of libstdc++'s unkeyed
    # std::hash. Policy ids are hashed keyed now, so both sets spread alike and the two cases
    # should time alike: a gap between them would show an id table crowded by a hash that
    # anyone can compute.
    ("n permits with ordinary ids", permits_with_ids(ordinary_ids), 10_000, "s"),
    ("n permits whose ids share the low 15 bits of std::hash", permits_with_ids(colliding_ids), 10_000, "s"),
    ("approval requests with 1 MiB objectives (memory)", approval_memory, 100, "MiB"),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--approval-calls", type=int, help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.approval_calls is not None:
        print(approval_growth(args.approval_calls))
        return
    for name, run, base, unit in CASES:
        n = max(1, int(base * args.scale))
        small = run(n)
        large = run(4 * n)
        ratio = large / small if small > 0 else float("inf")
        print(f"{name}: n={n} {small:.3f} {unit}, 4n={4 * n} {large:.3f} {unit}, growth {ratio:.1f}")


if __name__ == "__main__":
    main()
