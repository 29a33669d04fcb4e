import json
import re

import pytest

from conftest import decide, request

PERMIT_U1 = 'permit(principal == User::"u1", action == Action::"read", resource);'


def add(engine, code, **members):
    members.update(name=members.get("name", "p"), code=code)
    engine.add_policy(json.dumps(members))


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "invalid request JSON: EOF while parsing a value at line 1 column 0"),
        ("   ", "invalid request JSON: EOF while parsing a value at line 1 column 3"),
        ('"text"', 'invalid request JSON: invalid type: string "text", expected struct AuthorizationRequest '
                   "at line 1 column 6"),
        ("null", "invalid request JSON: invalid type: null, expected struct AuthorizationRequest at line 1 column 4"),
        ('{"action":"a","resource":"r"}', "invalid request JSON: missing field `principal` at line 1 column 29"),
        ('["p","a"]', "invalid request JSON: invalid length 2, expected struct AuthorizationRequest with 11 elements "
                      "at line 1 column 9"),
        ('{"principal":"p","action":"a","resource":"r","context":' + "[" * 200,
         "invalid request JSON: recursion limit exceeded at line 1 column 182"),
        # A member the request does not have is limited alike.
        pytest.param('{"principal":"p","action":"a","resource":"r","zzz":' + "[" * 127 + "]" * 127 + "}",
                     "invalid request JSON: recursion limit exceeded at line 1 column 178", id="deep-unknown-member"),
    ],
)
def test_malformed_requests_raise_value_error(engine, text, message):
    with pytest.raises(ValueError) as raised:
        engine.authorize(text)
    assert str(raised.value) == message


@pytest.mark.parametrize(
    "members, message",
    [
        ({"principal": ""}, "authorize failed: Invalid request: Principal cannot be empty"),
        ({"principal": "", "context": {"delegation_chain": []}},
         "authorize failed: Invalid request: Principal cannot be empty"),
        ({"action": ""}, "authorize failed: Invalid request: Action cannot be empty"),
        ({"resource": ""}, "authorize failed: Invalid request: Resource cannot be empty"),
        ({"context": {"delegation_chain": []}},
         "authorize failed: Invalid request: context.delegation_chain is not accepted: delegation is derived by the "
         "server"),
        ({"enforcement_point": None}, "authorize failed: Forbidden: enforcement_point_not_caller_settable"),
        ({"context": {"enforcement_point": None}}, "authorize failed: Forbidden: enforcement_point_not_caller_settable"),
    ],
)
def test_refused_requests_raise_runtime_error(engine, members, message):
    with pytest.raises(RuntimeError) as raised:
        engine.authorize(request(**members))
    assert str(raised.value) == message


def test_refusal_checks_pass_non_object_contexts_and_null_chains(engine):
    for context in ([], "text", {"delegation_chain": None}):
        assert decide(engine, context=context)["decision"] == "Deny"


def test_an_engine_without_policies_denies(engine):
    response = decide(engine, request_id="r-1", execution_id="e-1", context={"b": 1, "a": 2})
    assert list(response) == ["decision", "reason", "request_id", "timestamp", "details", "error", "execution_id"]
    assert response["decision"] == "Deny"
    assert response["reason"] == "Policy evaluation completed"
    assert response["request_id"] == "r-1"
    assert response["execution_id"] == "e-1"
    assert response["error"] is None
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?Z", response["timestamp"])
    details = response["details"]
    assert list(details) == ["principal", "action", "resource", "context", "evaluation_time_ms",
                             "policies_evaluated", "policy_results", "intent"]
    assert details["policies_evaluated"] == [] and details["policy_results"] == []
    assert details["intent"] is None


def test_fresh_ids_per_call(engine):
    first, second = decide(engine), decide(engine)
    assert first["request_id"] != second["request_id"]
    assert first["execution_id"].startswith("exec_") and first["execution_id"] != second["execution_id"]


def test_a_permit_allows_and_reports_its_result(engine):
    add(engine, PERMIT_U1, id="allow-u1", name="u1 may read")
    allowed = decide(engine, action="read")
    assert allowed["decision"] == "Allow"
    assert allowed["details"]["policy_results"] == [
        {"policy_id": "allow-u1", "policy_name": "u1 may read", "applicable": True, "decision": "Allow",
         "reason": "Policy evaluated", "evaluation_time_ms": 0},
    ]
    assert decide(engine, principal='User::"u2"')["decision"] == "Deny"
    # A request without a context is decided like one with an empty context.
    assert json.loads(engine.authorize('["User::\\"u1\\"", "read", "Document::\\"d1\\""]'))["decision"] == "Allow"


def test_a_forbid_that_cannot_be_evaluated_fails_closed(engine):
    add(engine, "permit(principal, action, resource);", id="all")
    add(engine, "forbid(principal, action, resource) when { context.level > 3 };", id="guard")
    response = decide(engine, context={"level": "high"})
    assert response["decision"] == "Deny"


def test_obligations_of_applicable_permits_are_merged(engine):
    add(engine, '@obligate_max_items("10") @obligate_redact("ssn") @obligate_watermark("on") '
                "permit(principal, action, resource);", id="a")
    add(engine, '@obligate_max_items("5") @obligate_redact("ssn, email") permit(principal, action, resource);',
        id="b")
    response = decide(engine)
    assert response["details"]["obligations"] == {"redact": ["ssn", "email"], "max_items": 5}
    results = {r["policy_id"]: r for r in response["details"]["policy_results"]}
    assert results["a"]["obligations"] == {"redact": ["ssn"], "max_items": 10, "extra": {"watermark": "on"}}


@pytest.mark.parametrize(
    "redact_lists",
    [
        # Many permits of a few names, 30 in all: past the few the merge checks by a scan.
        [[f"f{(i * 7 + k) % 30:02d}" for k in range(3)] for i in range(40)],
        # One permit of many names: the merge's table grows, more than once.
        [[f"f{i}" for i in range(70)]],
        [[f"f{i}" for i in range(100)]],
        # The same names again across permits, backwards, in strides and among new ones.
        [[f"f{i}" for i in range(100)], [f"f{i}" for i in range(99, -1, -1)],
         [f"f{i}" for i in range(0, 200, 3)], [f"f{i}" for i in range(50, 150)]],
    ],
    ids=["40-permits-30-names", "one-permit-70-names", "one-permit-100-names", "repeats-across-permits"],
)
def test_many_redact_names_merge_in_order_each_once(engine, redact_lists):
    for i, redact in enumerate(redact_lists):
        add(engine, f'@obligate_redact("{", ".join(redact)}") permit(principal, action, resource);', id=f"p{i:02d}")
    expected = list(dict.fromkeys(name for redact in redact_lists for name in redact))
    assert decide(engine)["details"]["obligations"] == {"redact": expected}


def test_only_permits_that_decided_bring_obligations(engine):
    add(engine, '@obligate_max_items("10") @obligate_redact("ssn") permit(principal, action, resource);', id="met")
    add(engine, '@obligate_max_items("3") @obligate_redact("email") '
                "permit(principal, action, resource) when { context.vip == true };", id="unmet")
    response = decide(engine, context={"vip": False})
    assert response["decision"] == "Allow"
    assert response["details"]["obligations"] == {"redact": ["ssn"], "max_items": 10}
    results = {r["policy_id"]: r for r in response["details"]["policy_results"]}
    assert "obligations" not in results["unmet"]


@pytest.mark.parametrize(
    "policies, context, redact",
    [
        # Equal complexity: by id. Sorted names would put "email" first.
        ({"p2": '@obligate_redact("email") permit(principal, action, resource);',
          "p1": '@obligate_redact("ssn") permit(principal, action, resource);'}, {}, ["ssn", "email"]),
        # The simpler policy comes first whatever its id.
        ({"a": '@obligate_redact("ssn") permit(principal, action, resource) when { context.level > 1 };',
          "b": '@obligate_redact("email") permit(principal, action, resource);'}, {"level": 5}, ["email", "ssn"]),
    ],
)
def test_redact_names_merge_in_policy_order(engine, policies, context, redact):
    for policy_id, code in policies.items():
        add(engine, code, id=policy_id)
    response = decide(engine, context=context)
    assert response["decision"] == "Allow"
    assert response["details"]["obligations"] == {"redact": redact}


def test_a_permit_outside_the_pre_filter_brings_its_obligations(engine):
    # A token holding "principal::" that names no user keeps the pre-selection
    # from admitting this permit; Cedar's answer lists it all the same.
    target = 'Document::"principal::secret"'
    add(engine, f'@obligate_redact("ssn") permit(principal, action, resource == {target});', id="secret")
    response = decide(engine, resource=target)
    assert response["decision"] == "Allow"
    details = response["details"]
    assert details["obligations"] == {"redact": ["ssn"]}
    assert details["policy_results"] == [
        {"policy_id": "secret", "policy_name": "p", "applicable": True, "decision": "Allow",
         "reason": "Policy evaluated (matched outside the selection pre-filter)", "evaluation_time_ms": 0,
         "obligations": {"redact": ["ssn"]}},
    ]


def test_engines_share_nothing():
    import halvenmoor_engine as hm

    first, second = hm.PolicyEngine(), hm.PolicyEngine()
    add(first, "permit(principal, action, resource);")
    assert decide(first)["decision"] == "Allow"
    assert decide(second)["decision"] == "Deny"
