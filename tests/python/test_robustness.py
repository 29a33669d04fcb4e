import gc
import json
import random
import resource
import threading

import pytest

import halvenmoor_engine as hm

FRAGMENTS = ['{', '}', '[', ']', '"principal"', '"action"', '"resource"', '"context"', '"intent"', ':', ',',
             '"x"', 'null', 'true', '1e999', '-0', '"\\ud800"', '"\\u0000"', '{"a":', '"category"', '"custom"',
             '"timestamp"', '"2024-13-01T00:00:00Z"', '"enforcement_point"', '"\u00e9"', '9' * 30]


def random_texts(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        yield "".join(rng.choice(FRAGMENTS) for _ in range(rng.randint(0, 24)))


def test_random_texts_raise_only_value_or_runtime_errors(engine):
    engine.add_policy(json.dumps({"name": "all", "code": "permit(principal, action, resource);"}))
    for text in random_texts(7, 3000):
        for call in (engine.authorize, engine.add_policy):
            try:
                call(text)
            except (ValueError, RuntimeError):
                pass
        try:
            engine.attenuate_scope(text, text)
        except ValueError:
            pass
    assert engine.ready()


def test_concurrent_calls_on_one_engine(engine):
    engine.add_policy(json.dumps({"name": "u1", "code": 'permit(principal == User::"u1", action, resource);'}))
    errors = []

    def worker(user, expected):
        body = json.dumps({"principal": f'User::"{user}"', "action": "read", "resource": "doc"})
        for _ in range(300):
            if json.loads(engine.authorize(body))["decision"] != expected:
                errors.append(user)

    threads = [threading.Thread(target=worker, args=(u, d)) for u, d in [("u1", "Allow"), ("u2", "Deny")] * 4]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []


def rss_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def test_engines_are_released():
    def churn(count):
        for _ in range(count):
            engine = hm.PolicyEngine()
            engine.add_policy(json.dumps({"name": "p", "code": "permit(principal, action, resource);"}))
            engine.authorize('["p", "a", "r"]')
            del engine
        gc.collect()

    churn(200)
    before = rss_kib()
    churn(2000)
    # The high-water mark may not move at all once 200 engines have come and gone.
    assert rss_kib() - before < 20 * 1024
