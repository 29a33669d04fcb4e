#!/usr/bin/env python3
"""Differential tests of our Cedar engine against cedarpy.

Generates random policies, entities and requests from a fixed seed, asks
cedarpy for the answers, writes them as integration tests (the format of
cedar-conformance) and runs cedar-conformance over them, a batch of files per
call, then prints the total. Any disagreement makes the run fail.

    gen.py --runner PATH [--seed N] [--cases N] [--seconds S] [--out DIR]

--cases bounds the run by the number of test files (deterministic; the
default takes well under a minute); --seconds keeps generating until the
time is spent, for longer soak runs, e.g. --seed 5 --seconds 600. Exits 77
(skipped) when cedarpy is not installed.
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import time

try:
    import cedarpy
except ImportError:  # the test is skipped where the oracle is not installed
    cedarpy = None

SKIPPED = 77

TYPES = ["User", "Group", "Photo", "NS::Doc"]
IDS = ["a", "b", "c", "", "x y", "\u00e9"]
ACTIONS = ["read", "write", "all"]
ATTRS = ["name", "age", "tags", "owner", "info", "flag", "ip", "when", "amount", "b c"]
CONTEXT_KEYS = ["n", "s", "flag", "set", "rec", "who", "ip", "dec", "dur", "when"]
INTS = [0, 1, -1, 2, 7, 100, 9223372036854775807, -9223372036854775808, 4611686018427387904]
STRINGS = ["", "a", "abc", "a*c", "ham and eggs", "caf\u00e9", "x y", "\\", "\"q\""]
PATTERNS = ["*", "", "a*", "*c", "a\\*c", "*a*", "ham*eggs", "\\\\*", "caf*"]
DECIMALS = ["1.0", "-2.5", "0.0001", "922337203685477.5807", "1.23456", "abc", "3."]
IPS = ["10.0.0.1", "10.0.0.0/8", "192.168.1.1", "::1", "ff02::1", "224.0.0.1", "127.0.0.1/24", "1.2.3", "::ffff:1.2.3.4"]
DATETIMES = ["2024-01-01", "2024-10-15T11:38:33Z", "2024-10-15T11:38:33.123+0100", "1969-12-31T23:59:59Z",
             "2024-02-30", "2024-01-01T25:00:00Z"]
DURATIONS = ["1h", "-90m", "1d2h3m4s5ms", "0ms", "9223372036854775807ms", "1x", "2s1h"]


def quote(s):
    out = '"'
    for ch in s:
        if ch == '"':
            out += '\\"'
        elif ch == "\\":
            out += "\\\\"
        elif ch == "\n":
            out += "\\n"
        else:
            out += ch
    return out + '"'


def pattern_literal(p):
    # Patterns are written as they should appear between the quotes.
    return '"' + p.replace('"', '\\"') + '"'


class Gen:
    def __init__(self, rng):
        self.r = rng

    def pick(self, xs):
        return self.r.choice(xs)

    def entity(self):
        return f"{self.pick(TYPES)}::{quote(self.pick(IDS))}"

    def action_entity(self):
        return f"Action::{quote(self.pick(ACTIONS))}"

    def ext_call(self):
        kind = self.r.randrange(4)
        if kind == 0:
            return f"decimal({quote(self.pick(DECIMALS))})"
        if kind == 1:
            return f"ip({quote(self.pick(IPS))})"
        if kind == 2:
            return f"datetime({quote(self.pick(DATETIMES))})"
        return f"duration({quote(self.pick(DURATIONS))})"

    def leaf(self):
        k = self.r.randrange(12)
        if k == 0:
            return str(self.pick(INTS)) if self.pick(INTS) >= 0 else f"({self.pick(INTS)})"
        if k == 1:
            return quote(self.pick(STRINGS))
        if k == 2:
            return self.pick(["true", "false"])
        if k == 3:
            return self.entity()
        if k == 4:
            return self.pick(["principal", "resource", "action"])
        if k == 5:
            return f"context.{self.pick(CONTEXT_KEYS)}" if self.r.random() < 0.8 else "context"
        if k == 6:
            attr = self.pick(ATTRS)
            target = self.pick(["principal", "resource", "principal.owner", "context.who"])
            return f"{target}[{quote(attr)}]" if " " in attr else f"{target}.{attr}"
        if k == 7:
            return self.ext_call()
        if k == 8:
            return f"[{', '.join(self.leaf() for _ in range(self.r.randrange(3)))}]"
        if k == 9:
            return f"{{{', '.join(f'{self.pick(ATTRS[:4])}: {self.leaf()}' for _ in range(self.r.randrange(2)))}}}"
        if k == 10:
            return str(self.r.randrange(-3, 10)) if self.r.random() < 0.5 else f"-{self.r.randrange(0, 4)}"
        return f"context.rec.{self.pick(['x', 'y'])}"

    def expr(self, depth):
        if depth <= 0 or self.r.random() < 0.25:
            return self.leaf()
        d = depth - 1
        k = self.r.randrange(20)
        if k == 0:
            return f"{self.expr(d)} && {self.expr(d)}"
        if k == 1:
            return f"({self.expr(d)} || {self.expr(d)})"
        if k == 2:
            return f"({self.expr(d)} {self.pick(['==', '!=', '<', '<=', '>', '>='])} {self.expr(d)})"
        if k == 3:
            return f"({self.expr(d)} {self.pick(['+', '-', '*'])} {self.expr(d)})"
        if k == 4:
            return f"!({self.expr(d)})" if self.r.random() < 0.7 else f"-({self.expr(d)})"
        if k == 5:
            return f"(if {self.expr(d)} then {self.expr(d)} else {self.expr(d)})"
        if k == 6:
            target = self.pick(["principal", "resource", "context", "context.rec", "principal.info", self.leaf()])
            attr = self.pick(ATTRS + ["x", "x.y", "info.name", "rec.x"])
            rhs = quote(attr) if (" " in attr or self.r.random() < 0.2) and "." not in attr else attr
            return f"({target} has {rhs})"
        if k == 7:
            return f"({self.expr(d)} like {pattern_literal(self.pick(PATTERNS))})"
        if k == 8:
            if self.r.random() < 0.5:
                return f"({self.expr(d)} is {self.pick(TYPES)})"
            return f"({self.expr(d)} is {self.pick(TYPES)} in {self.expr(d)})"
        if k == 9:
            return f"({self.expr(d)} in {self.expr(d)})"
        if k == 10:
            return f"({self.expr(d)} in [{self.entity()}, {self.entity()}])"
        if k == 11:
            m = self.pick(["contains", "containsAll", "containsAny"])
            return f"{self.pick(['context.set', '[1, 2]', self.leaf()])}.{m}({self.expr(d)})"
        if k == 12:
            return f"{self.expr(d)}.isEmpty()"
        if k == 13:
            m = self.pick(["getTag", "hasTag"])
            return f"{self.pick(['principal', 'resource', self.entity()])}.{m}({quote(self.pick(ATTRS[:4]))})"
        if k == 14:
            m = self.pick(["lessThan", "greaterThanOrEqual"])
            return f"{self.pick(['context.dec', self.ext_call()])}.{m}({self.pick(['context.dec', self.ext_call()])})"
        if k == 15:
            m = self.pick(["isIpv4", "isIpv6", "isLoopback", "isMulticast"])
            if self.r.random() < 0.3:
                return f"context.ip.isInRange({self.ext_call()})"
            return f"{self.pick(['context.ip', self.ext_call()])}.{m}()"
        if k == 16:
            m = self.pick(["toDate", "toTime"])
            if self.r.random() < 0.3:
                return f"context.when.offset({self.pick(['context.dur', self.ext_call()])})"
            if self.r.random() < 0.3:
                return f"context.when.durationSince({self.ext_call()})"
            return f"{self.pick(['context.when', self.ext_call()])}.{m}()"
        if k == 17:
            m = self.pick(["toMilliseconds", "toSeconds", "toMinutes", "toHours", "toDays"])
            return f"{self.pick(['context.dur', self.ext_call()])}.{m}()"
        if k == 18:
            return f"[{self.expr(d)}, {self.expr(d)}]"
        return f"{{a: {self.expr(d)}, \"b c\": {self.expr(d)}}}"

    def scope_part(self, var):
        # Mostly unconstrained, so that the conditions get evaluated.
        k = self.r.randrange(9)
        if k >= 4:
            return var
        if k == 1:
            return f"{var} == {self.entity()}"
        if k == 2:
            return f"{var} in {self.entity()}"
        if k == 3:
            return f"{var} is {self.pick(TYPES)}"
        return f"{var} is {self.pick(TYPES)} in {self.entity()}"

    def action_scope(self):
        k = self.r.randrange(6)
        if k >= 3:
            return "action"
        if k == 1:
            return f"action == {self.action_entity()}"
        if k == 2:
            return f"action in {self.action_entity()}"
        return f"action in [{', '.join(self.action_entity() for _ in range(self.r.randrange(3)))}]"

    def policy(self):
        effect = "permit" if self.r.random() < 0.65 else "forbid"
        text = f"{effect}({self.scope_part('principal')}, {self.action_scope()}, {self.scope_part('resource')})"
        for _ in range(self.r.randrange(3)):
            text += f" {self.pick(['when', 'when', 'unless'])} {{ {self.expr(self.r.randrange(1, 4))} }}"
        return text + ";\n"

    # JSON values in Cedar's schema-less format.
    def json_value(self, depth=2):
        k = self.r.randrange(9 if depth > 0 else 5)
        if k == 0:
            return self.pick(INTS)
        if k == 1:
            return self.pick(STRINGS)
        if k == 2:
            return self.r.random() < 0.5
        if k == 3:
            return {"__entity": {"type": self.pick(TYPES), "id": self.pick(IDS)}}
        if k == 4:
            fn, args = self.pick([("decimal", DECIMALS[:4]), ("ip", IPS[:6]), ("datetime", DATETIMES[:4]),
                                  ("duration", DURATIONS[:5])])
            return {"__extn": {"fn": fn, "arg": self.pick(args)}}
        if k in (5, 6):
            return [self.json_value(depth - 1) for _ in range(self.r.randrange(3))]
        return {self.pick(ATTRS + ["x", "y"]): self.json_value(depth - 1) for _ in range(self.r.randrange(3))}

    def entities(self):
        uids = [(t, i) for t in TYPES for i in IDS[:3]] + [("Action", a) for a in ACTIONS]
        self.r.shuffle(uids)
        out = []
        for n, (t, i) in enumerate(uids):
            if self.r.random() < 0.2:
                continue  # some entities exist only as references
            # Parents come later in the shuffled order, so there is no cycle;
            # actions only have action parents, as Cedar requires.
            later = [u for u in uids[n + 1:] if (u[0] == "Action") == (t == "Action")]
            parents = [] if not later else [
                {"type": pt, "id": pi} for (pt, pi) in self.r.sample(later, min(len(later), self.r.randrange(3)))]
            attrs = {self.pick(ATTRS): self.json_value() for _ in range(self.r.randrange(4))}
            if self.r.random() < 0.4:
                attrs["info"] = {"name": self.pick(STRINGS), "rec": {"x": self.pick(INTS)}}
            entity = {"uid": {"type": t, "id": i}, "attrs": attrs, "parents": parents}
            if self.r.random() < 0.3:
                entity["tags"] = {self.pick(ATTRS[:4]): self.json_value(1) for _ in range(self.r.randrange(3))}
            out.append(entity)
        return out

    def context(self):
        ctx = {}
        for key in CONTEXT_KEYS:
            if self.r.random() < 0.25:
                continue
            if key == "n":
                ctx[key] = self.pick(INTS)
            elif key == "s":
                ctx[key] = self.pick(STRINGS)
            elif key == "flag":
                ctx[key] = self.r.random() < 0.5
            elif key == "set":
                ctx[key] = [self.pick(INTS[:5]) for _ in range(self.r.randrange(4))]
            elif key == "rec":
                ctx[key] = {"x": self.json_value(1)} if self.r.random() < 0.7 else {}
            elif key == "who":
                ctx[key] = {"__entity": {"type": self.pick(TYPES), "id": self.pick(IDS[:3])}}
            elif key == "ip":
                ctx[key] = {"__extn": {"fn": "ip", "arg": self.pick(IPS[:7])}}
            elif key == "dec":
                ctx[key] = {"__extn": {"fn": "decimal", "arg": self.pick(DECIMALS[:4])}}
            elif key == "dur":
                ctx[key] = {"__extn": {"fn": "duration", "arg": self.pick(DURATIONS[:5])}}
            else:
                ctx[key] = {"__extn": {"fn": "datetime", "arg": self.pick(DATETIMES[:4])}}
        return ctx

    def request(self):
        def uid(types, ids):
            return {"type": self.pick(types), "id": self.pick(ids)}
        return {
            "principal": uid(TYPES, IDS[:3]),
            "action": {"type": "Action", "id": self.pick(ACTIONS)},
            "resource": uid(TYPES, IDS[:3]),
            "context": self.context(),
        }


ERROR_ID = re.compile(r"policy `([^`]*)`")


def expected_results(policies, entities, requests):
    """cedarpy's answers, or None when it refuses the policies or entities."""
    results = cedarpy.is_authorized_batch(requests, policies, entities)
    out = []
    for res in results:
        if res.decision == cedarpy.Decision.NoDecision:
            return None
        errors = sorted({m.group(1) for e in res.diagnostics.errors for m in [ERROR_ID.search(str(e))] if m})
        out.append({
            "decision": "allow" if res.decision == cedarpy.Decision.Allow else "deny",
            "reason": sorted(res.diagnostics.reasons),
            "errors": errors,
        })
    return out


def write_case(out_dir, n, gen):
    policies = "".join(gen.policy() for _ in range(gen.r.randrange(1, 5)))
    entities = gen.entities()
    requests = [gen.request() for _ in range(gen.r.randrange(2, 6))]
    expected = expected_results(policies, entities, requests)
    if expected is None:
        return 0
    base = f"case{n:05d}"
    with open(os.path.join(out_dir, base + ".cedar"), "w", encoding="utf-8") as f:
        f.write(policies)
    with open(os.path.join(out_dir, base + ".entities.json"), "w", encoding="utf-8") as f:
        json.dump(entities, f, ensure_ascii=False)
    test = {
        "policies": base + ".cedar",
        "entities": base + ".entities.json",
        "requests": [dict(description=f"request {i}", **req, **exp)
                     for i, (req, exp) in enumerate(zip(requests, expected))],
    }
    with open(os.path.join(out_dir, base + ".json"), "w", encoding="utf-8") as f:
        json.dump(test, f, ensure_ascii=False, indent=1)
    return 1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runner", required=True, help="path of cedar-conformance")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cases", type=int, default=20000, help="number of test files to generate")
    ap.add_argument("--seconds", type=float, default=0, help="generate until this much time is spent instead")
    ap.add_argument("--out", default="cedar-diff-cases")
    args = ap.parse_args()
    if cedarpy is None:
        print("cedarpy is not installed; skipping the differential test")
        return SKIPPED

    os.makedirs(args.out, exist_ok=True)
    for name in os.listdir(args.out):
        if name.startswith("case"):
            os.remove(os.path.join(args.out, name))
    gen = Gen(random.Random(args.seed))
    start = time.monotonic()
    written = attempts = 0
    while True:
        if args.seconds > 0:
            if time.monotonic() - start >= args.seconds:
                break
        elif attempts >= args.cases:
            break
        written += write_case(args.out, attempts, gen)
        attempts += 1
    tests = sorted(os.path.join(args.out, n) for n in os.listdir(args.out)
                   if n.startswith("case") and n.endswith(".json") and not n.endswith(".entities.json"))
    print(f"generated {written} test files ({attempts - written} refused by cedarpy), seed {args.seed}")
    sys.stdout.flush()
    return run_in_batches(args.runner, args.out, tests)


# Files per runner call: long runs write far more paths than one command line holds.
BATCH = 1000
TOTALS = re.compile(r"^(\d+) passed, (\d+) failed$")


def run_in_batches(runner, root, tests):
    """Runs the runner over the tests a batch at a time; prints every mismatch and one total line."""
    passed = failed = 0
    status = 0
    for i in range(0, len(tests), BATCH):
        done = subprocess.run([runner, "--root", root] + tests[i:i + BATCH],
                              stdout=subprocess.PIPE, text=True, encoding="utf-8", errors="replace")
        counted = False
        for line in done.stdout.splitlines():
            m = TOTALS.match(line)
            if m:
                passed += int(m.group(1))
                failed += int(m.group(2))
                counted = True
            else:
                print(line)
        if done.returncode != 0:
            status = done.returncode
        if not counted:
            print(f"runner gave no totals for files {i} to {i + BATCH - 1} (exit {done.returncode})")
            status = status or 1
    print(f"{passed} passed, {failed} failed")
    return status if status or failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
