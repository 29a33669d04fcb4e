import json

import pytest

import halvenmoor_engine as hm


@pytest.fixture
def engine():
    return hm.PolicyEngine()


def request(principal='User::"u1"', action='Action::"read"', resource='Document::"d1"', **members):
    body = {"principal": principal, "action": action, "resource": resource}
    body.update(members)
    return json.dumps(body)


def decide(engine, **kwargs):
    return json.loads(engine.authorize(request(**kwargs)))
