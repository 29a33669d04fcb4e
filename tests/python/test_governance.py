import json
import re

import pytest

from conftest import decide, request

PERMIT_ALL = "permit(principal, action, resource);"
RESERVED = [
    "trust_level", "trust_state", "execution_id", "parent_execution_id", "execution_depth", "session_id",
    "context_enriched_by", "agent_trust_state", "agent_trust_level", "authority_class", "intent_enforcement_mode",
    "proxy_enforced", "agent", "execution", "goal_action_count", "goal_max_actions", "allowed_intent_categories",
    "intent_aligned", "delegation_scope", "subject", "app",
]
APPROVAL_REASON = "Intent requires human approval before proceeding"
DEFAULT_AGENT = {"anomaly_score": 0, "quarantined": False, "last_anomaly_at": "1970-01-01T00:00:00+00:00",
                 "anomaly_override": False, "authority_class": "Constrained", "intent_enforcement_mode": "brownfield"}


def permit_all(engine):
    engine.add_policy(json.dumps({"name": "all", "code": PERMIT_ALL}))


def intent(category="research", risk_level="low", **members):
    return {"objective": "find the report", "category": category, "risk_level": risk_level, **members}


@pytest.mark.parametrize(
    "action, resource, declared, decision, reason, errors, warnings",
    [
        ('Action::"search"', 'Document::"d"', intent(), "Allow", "Policy evaluation completed", [], []),
        ('Action::"Read"', 'Secret::"s"', intent(), "Allow", "Policy evaluation completed (intent alignment warning)",
         [], ["Action 'Action::\"Read\"' may not align with declared intent objective: 'find the report'",
              "Resource 'Secret::\"s\"' may not align with declared intent"]),
        ('Action::"read"', 'Document::"d"', intent(expires_at="2000-01-01T00:00:00Z", objective=" "), "Deny",
         "Intent validation failed: Intent has expired", ["Intent has expired"], []),
        ('Action::"read"', 'Document::"d"', intent(parent_intent_id="  ", objective=""), "Deny",
         "Intent validation failed: Intent objective cannot be empty, Parent intent ID cannot be empty when specified",
         ["Intent objective cannot be empty", "Parent intent ID cannot be empty when specified"], []),
        ('Action::"chat"', 'Workflow::"w"', intent("system_administration", justification=""), "Allow",
         "Policy evaluation completed (intent alignment warning)", [],
         ["Action 'Action::\"chat\"' may not align with declared intent objective: 'find the report'"]),
        ('Action::"deploy"', 'Photo::"p"', intent({"custom": "ops"}, "high"), "Allow",
         "Policy evaluation completed", [], []),
    ],
)
def test_intent_validation_in_the_response(engine, action, resource, declared, decision, reason, errors, warnings):
    permit_all(engine)
    response = decide(engine, action=action, resource=resource, intent=declared)
    assert (response["decision"], response["reason"]) == (decision, reason)
    validation = response["intent_validation"]
    assert list(validation) == ["valid", "action_aligned", "resource_aligned", "capability_matched", "expired",
                                "requires_approval", "errors", "warnings"]
    assert validation["errors"] == errors and validation["warnings"] == warnings
    assert validation["valid"] == (not errors)
    assert validation["expired"] == (errors == ["Intent has expired"])
    assert list(response) == ["decision", "reason", "request_id", "timestamp", "details", "error",
                              "intent_validation", "execution_id"]


def test_a_request_without_intent_has_no_validation(engine):
    permit_all(engine)
    assert "intent_validation" not in decide(engine)


@pytest.mark.parametrize(
    "declared, valid, errors",
    [
        (intent("financial_operation", "medium"), False,
         ["Category 'financial_operation' requires justification",
          "Intent with category 'financial_operation' and risk level 'Medium' requires human approval"]),
        (intent("financial_operation", "medium", justification="rent", human_approved=True), True, []),
        (intent("research", "critical"), False,
         ["Intent with category 'research' and risk level 'Critical' requires human approval"]),
    ],
)
def test_an_intent_needing_approval_is_denied_with_an_approval_request(engine, declared, valid, errors):
    permit_all(engine)
    first = decide(engine, intent=declared, execution_id="exec-a", session_id="s-1", request_id="r-1")
    assert first["decision"] == "Deny" and first["reason"] == APPROVAL_REASON
    assert first["request_id"] == "r-1" and first["execution_id"] == "exec-a"
    assert first["intent_validation"]["requires_approval"] is True
    assert first["intent_validation"]["valid"] is valid
    assert first["intent_validation"]["errors"] == errors
    details = first["details"]
    assert list(details) == ["principal", "action", "resource", "intent", "evaluation_time_ms",
                             "escalation_required", "approval_request_id"]
    assert details["intent"] == {"objective": "find the report", "category": declared["category"],
                                 "risk_level": declared["risk_level"].capitalize()}
    assert details["escalation_required"] is True
    assert re.fullmatch(r"appr_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                        details["approval_request_id"])

    # An unknown or still pending token is refused again, with a new approval request.
    again = decide(engine, intent={**declared, "approval_token": details["approval_request_id"]})
    assert again["reason"] == APPROVAL_REASON
    assert again["details"]["approval_request_id"] != details["approval_request_id"]
    assert "execution_id" not in again


def test_context_enrichment_for_a_user(engine):
    response = decide(engine, context={"a": 1, "trust_level": 5, "b": 2, "c": 3}, execution_id="exec-1",
                      parent_execution_id="", session_id="s-9")
    assert response["details"]["context"] == {
        "a": 1, "c": 3, "b": 2,
        "execution_id": "exec-1", "parent_execution_id": "", "execution_depth": 0, "session_id": "s-9",
        "intent_enforcement_mode": "brownfield", "agent": DEFAULT_AGENT,
        "execution": {"intent_objective": "", "intent_provenance": "absent", "intent_declared": False},
        "context_enriched_by": "hm-vesk",
    }
    assert list(response["details"]["context"])[:3] == ["a", "c", "b"]


def test_context_enrichment_for_an_unregistered_agent_with_intent(engine):
    permit_all(engine)
    response = decide(engine, principal='Agent::"helper"', parent_execution_id="exec-0",
                      context={"intent_category": "mine", "x": True}, intent=intent())
    assert response["decision"] == "Allow"
    context = response["details"]["context"]
    assert list(context) == ["intent_category", "x", "execution_id", "parent_execution_id", "execution_depth",
                             "authority_class", "intent_enforcement_mode", "agent", "execution", "intent_aligned",
                             "context_enriched_by"]
    assert context["intent_category"] == "research"
    assert context["execution_depth"] == 1
    assert context["authority_class"] == "Constrained"
    assert context["execution_id"] == response["execution_id"]
    assert context["execution"] == {"intent_objective": "find the report", "intent_provenance": "declared",
                                    "intent_declared": True}


def test_every_reserved_key_is_stripped_before_cedar(engine):
    forged = {key: "forged" for key in RESERVED}
    for key in RESERVED:
        engine.add_policy(json.dumps({"name": key, "code":
                                      f'permit(principal, action, resource) when {{ context has {key} && '
                                      f'context.{key} == "forged" }};'}))
    response = decide(engine, context={"keep": 1, **forged})
    assert response["decision"] == "Deny"
    context = response["details"]["context"]
    assert context["keep"] == 1
    assert all(context.get(key) != "forged" for key in RESERVED)
    assert context["agent"] == DEFAULT_AGENT


# The reserved keys the server writes itself into a plain user's context.
SERVER_WRITTEN = {"execution_id", "intent_enforcement_mode", "agent", "execution", "context_enriched_by"}


@pytest.mark.parametrize("key", RESERVED)
def test_a_reserved_key_alone_is_stripped_before_cedar(engine, key):
    # Alone, the key is the only one the strip can notice, so a shortcut that
    # overlooks some keys lets the caller's value through.
    permit_all(engine)
    engine.add_policy(json.dumps({"name": "forged", "code": f'forbid(principal, action, resource) when '
                                                             f'{{ context has {key} && context.{key} == "forged" }};'}))
    text = engine.authorize(request(context={key: "forged"}))
    assert json.loads(text)["decision"] == "Allow"
    # Read as pairs: a member the caller kept and the server wrote again would
    # show twice, and a dict would hide one of them.
    details = dict(json.loads(text, object_pairs_hook=lambda pairs: pairs))["details"]
    context = dict(details)["context"]
    assert [name for name, _ in context].count(key) == (key in SERVER_WRITTEN)
    assert dict(context).get(key) != "forged"


@pytest.mark.parametrize("context", [None, [], ["agent"], "text", 7])
def test_a_context_that_is_not_an_object_is_not_enriched(engine, context):
    assert decide(engine, context=context)["details"]["context"] == context
