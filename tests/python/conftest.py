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


def run_isolated(script, **environment):
    """Runs `script` in a fresh interpreter that finds this module as the tests do; returns what it printed."""
    import os
    import subprocess
    import sys

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p), **environment)
    finished = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=120)
    assert finished.returncode == 0, finished.stderr
    return finished.stdout
