import json
import time

import pytest

PARENT = {
    "allowed_tools": ["search", "fetch"],
    "allowed_resources": [{"matcher": "doc-*"}],
    "allowed_intents": ["research"],
    "max_depth": 3,
    "depth": 0,
    "time_budget_seconds": 600,
}


def test_refusal_is_an_answer_not_an_error(engine):
    requested = {"allowed_tools": ["shell"], "allowed_resources": [], "allowed_intents": [], "max_depth": 1,
                 "time_budget_seconds": 60}
    answer = json.loads(engine.attenuate_scope(json.dumps(PARENT), json.dumps(requested)))
    assert answer["decision"] == "Deny"
    assert answer["violations"]


def test_parent_is_read_first(engine):
    with pytest.raises(ValueError) as raised:
        engine.attenuate_scope("", "")
    assert str(raised.value) == "invalid parent scope JSON: EOF while parsing a value at line 1 column 0"
    with pytest.raises(ValueError) as raised:
        engine.attenuate_scope(json.dumps(PARENT), "5")
    assert str(raised.value).startswith("invalid requested scope JSON: invalid type: integer `5`, expected struct "
                                        "RequestedScope")
    with pytest.raises(ValueError) as raised:
        engine.attenuate_scope(json.dumps(PARENT) + " {}", "5")
    assert str(raised.value).startswith("invalid parent scope JSON: trailing characters")


def test_deadline_follows_the_clock(engine):
    requested = {"allowed_tools": ["search"], "allowed_resources": [], "allowed_intents": [], "max_depth": 1,
                 "time_budget_seconds": 60}
    first = json.loads(engine.attenuate_scope(json.dumps(PARENT), json.dumps(requested)))
    time.sleep(0.01)
    second = json.loads(engine.attenuate_scope(json.dumps(PARENT), json.dumps(requested)))
    assert first["decision"] == second["decision"] == "Allow"
    assert first["granted_scope"]["deadline"] != second["granted_scope"]["deadline"]
