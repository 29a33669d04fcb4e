import json
import re

import pytest

from conftest import decide

PERMIT = "permit(principal, action, resource);"
TENANT = "6f1e9a52-31c4-4d0b-9a8e-2b7d5c0e4f11"
AGENT = "0f8fad5b-d9cb-469f-a165-70867728950e"
AGENT_REQUEST = {"principal": f'Agent::"{AGENT}"', "context": {"tenant_id": TENANT}}
COMPLETED = "Policy evaluation completed"


def forbid(effect=None, when=None, **annotations):
    lines = [f'@enforcement_effect("{effect}")'] if effect else []
    lines += [f'@{name}("{value}")' for name, value in annotations.items()]
    lines.append("forbid(principal, action, resource)" + (f" when {{ {when} }}" if when else "") + ";")
    return "\n".join(lines)


def load(engine, policies):
    for policy_id, code in policies.items():
        engine.add_policy(json.dumps({"id": policy_id, "name": policy_id, "code": code}))


def escalated(policy_id):
    return f"Agent action escalated to SOC/HITL by policy {policy_id} (enforcement_effect=escalate)"


def observed(policy_id):
    return f"Agent action observed (monitor mode) by policy {policy_id} (enforcement_effect=observe)"


def monitor_allow(policy_id):
    return f"Cedar Deny downgraded to Allow (monitor mode) by policy {policy_id} (enforcement_effect=observe)"


def gated(policy_id):
    return f"Action gated for human approval by policy {policy_id} (enforcement_effect=require_approval)"


def no_permit(policy_id):
    return (f"no permit grants this request, so policy {policy_id} is not the sole reason for the Cedar Deny; "
            "downgrade to Allow refused (fail-closed)")


def refused(code, detail):
    return f"Downgrade to Allow refused ({code}): {detail}"


def escalations(*ids):
    return {"side_effects": [{"effect": "escalate", "class": "side_effect", "policy_id": i, "reason": escalated(i)}
                             for i in ids],
            "escalations": [{"policy_id": i, "reason": escalated(i)} for i in ids]}


def observations(*ids):
    return {"observations": [{"effect": "observe", "class": "allow_downgrade", "policy_id": i, "reason": observed(i)}
                             for i in ids]}


def attenuations(*entries):
    return {"attenuations": [{"effect": "attenuate", "class": "allow_downgrade", "policy_id": i, "reason": reason,
                              "narrowed": False, "descendants_affected": 0} for i, reason in entries]}


def decided(effect, class_name, severity, policy_id, reason, **more):
    return {"effect": effect, "class": class_name, "severity": severity, "policy_id": policy_id, "reason": reason,
            **more}


def hard(effect, severity, code, lift_required, policy_id, **more):
    return {"effect": effect, "severity": severity, "reason": code, "lift_required": lift_required,
            "policy_id": policy_id, **more}


NO_RUN_HANDLE = "attenuate with no run handle to narrow"
NO_TARGET = "attenuate declared without a parseable narrowed-scope target"
NOT_SEVERED = ("Sub-agent spawn tree sever requested by policy {} but NOT performed server-side (no_run_handle_store); "
               "run denied and kill signal issued")
REVOKED = "Agent trust revoked by policy {} (enforcement_effect=revoke)"
NOT_REVOKED = ("Agent trust revoke by policy {} (enforcement_effect=revoke) NOT requested: the principal resolves to no "
               "agent of a known tenant \u2014 run denied, but the agent is NOT revoked and there is nothing for an "
               "operator to lift")
QUARANTINE_NOT_MARKED = ("Agent quarantined by policy {} (anomaly_score=0.000) \u2014 run ended, but the DURABLE "
                         "quarantine mark FAILED: the agent is NOT bagged and there is nothing for an operator to lift")
TOOLS = {"attenuate_allow_tools": "search, fetch"}


@pytest.mark.parametrize(
    "policies, members, decision, reason, enforcement",
    [
        # Nothing to enforce.
        ({"p": PERMIT}, {}, "Allow", COMPLETED, None),
        ({"p": 'permit(principal == User::"other", action, resource);'}, {}, "Deny", COMPLETED, None),
        ({"f": forbid(), "p": PERMIT}, {}, "Deny", COMPLETED, None),
        ({"p": PERMIT, "o": forbid("observe", when="false")}, {}, "Allow", COMPLETED, None),
        # Each effect alone.
        ({"e": forbid("escalate")}, {}, "Deny", COMPLETED, escalations("e")),
        ({"b": forbid("escalate"), "a": forbid("escalate")}, {}, "Deny", COMPLETED, escalations("a", "b")),
        ({"p": PERMIT, "o": forbid("observe")}, {}, "Allow", monitor_allow("o"),
         {**decided("observe", "allow_downgrade", 0, "o", monitor_allow("o")), **observations("o")}),
        ({"o": forbid("observe")}, {}, "Deny", refused("no_granting_permit", no_permit("o")),
         {**decided("observe", "downgrade_refused", 0, "o", "no_granting_permit", detail=no_permit("o")),
          **observations("o")}),
        ({"p": PERMIT, "a": forbid("attenuate", **TOOLS)}, {}, "Deny", COMPLETED, attenuations(("a", NO_RUN_HANDLE))),
        ({"p": PERMIT, "a": forbid("attenuate", attenuate_to="READ_ONLY")}, {}, "Deny", COMPLETED,
         attenuations(("a", NO_TARGET))),
        ({"a": forbid("attenuate", **TOOLS)}, {}, "Deny", refused("no_granting_permit", no_permit("a")),
         decided("attenuate", "downgrade_refused", 0, "a", "no_granting_permit", detail=no_permit("a"))),
        ({"p": PERMIT, "t": forbid("terminate")}, {}, "Terminate", "Execution terminated by policy t",
         hard("terminate", 1, "policy_terminate", False, "t")),
        ({"p": PERMIT, "s": forbid("sever_subtree")}, {}, "SeverSubtree", NOT_SEVERED.format("s"),
         hard("sever_subtree", 3, "sever_subtree", False, "s", severed=False, descendants_severed=0,
              sever_failure="no_run_handle_store")),
        ({"s": forbid("sever_subtree")}, {"context": {"run_handle_id": "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}},
         "SeverSubtree", NOT_SEVERED.format("s"),
         hard("sever_subtree", 3, "sever_subtree", False, "s", severed=False, descendants_severed=0,
              root_run_handle_id=AGENT, sever_failure="no_run_handle_store")),
        ({"s": forbid("sever_subtree")}, {"context": {"run_handle_id": "run-7"}}, "SeverSubtree",
         NOT_SEVERED.format("s"),
         hard("sever_subtree", 3, "sever_subtree", False, "s", severed=False, descendants_severed=0,
              sever_failure="no_run_handle_store")),
        ({"r": forbid("revoke")}, AGENT_REQUEST, "Revoke", REVOKED.format("r"), hard("revoke", 4, "revoke", True, "r")),
        # Combinations.
        ({"t": forbid("terminate"), "r": forbid("revoke")}, AGENT_REQUEST, "Revoke", REVOKED.format("r"),
         hard("revoke", 4, "revoke", True, "r")),
        ({"t2": forbid("terminate"), "t1": forbid("terminate")}, {}, "Terminate", "Execution terminated by policy t1",
         hard("terminate", 1, "policy_terminate", False, "t1")),
        ({"q": forbid("quarantine"), "s": forbid("sever_subtree")}, {}, "SeverSubtree", NOT_SEVERED.format("s"),
         hard("sever_subtree", 3, "sever_subtree", False, "s", severed=False, descendants_severed=0,
              sever_failure="no_run_handle_store")),
        ({"t": forbid("terminate"), "e": forbid("escalate")}, {}, "Terminate", "Execution terminated by policy t",
         {**hard("terminate", 1, "policy_terminate", False, "t"), **escalations("e")}),
        ({"p": PERMIT, "t": forbid("terminate"), "o": forbid("observe")}, {}, "Terminate",
         "Execution terminated by policy t", {**hard("terminate", 1, "policy_terminate", False, "t"),
                                              **observations("o")}),
        # A refused downgrade beside a hard effect: the hard effect decided and
        # keeps its members; the refusal is told beside them.
        ({"t": forbid("terminate"), "o": forbid("observe")}, {}, "Terminate", "Execution terminated by policy t",
         {**hard("terminate", 1, "policy_terminate", False, "t"),
          "downgrade_refused": {"effect": "observe", "policy_id": "o", "reason": "no_granting_permit",
                                "detail": no_permit("o")},
          **observations("o")}),
        ({"p": PERMIT, "f": forbid(), "o": forbid("observe")}, {}, "Deny", COMPLETED, observations("o")),
        ({"p": PERMIT, "f": forbid(), "g": forbid("require_approval")}, {}, "Deny", COMPLETED, None),
        ({"p": PERMIT, "e": forbid("escalate"), "o": forbid("observe")}, {}, "Deny", COMPLETED,
         {**escalations("e"), **observations("o")}),
        ({"p": PERMIT, "o": forbid("observe"), "a": forbid("attenuate", **TOOLS)}, {}, "Deny", COMPLETED,
         {**observations("o"), **attenuations(("a", NO_RUN_HANDLE))}),
        ({"p": PERMIT, "o2": forbid("observe"), "o1": forbid("observe")}, {}, "Allow", monitor_allow("o1"),
         {**decided("observe", "allow_downgrade", 0, "o1", monitor_allow("o1")), **observations("o1", "o2")}),
    ],
)
def test_enforcement_outcomes(engine, policies, members, decision, reason, enforcement):
    load(engine, policies)
    response = decide(engine, **members)
    assert (response["decision"], response["reason"]) == (decision, reason)
    details = response["details"]
    assert details.get("enforcement") == enforcement
    if enforcement is not None:
        assert list(details["enforcement"]) == list(enforcement)
    assert "escalation_required" not in details and "approval_request_id" not in details


def test_a_gate_records_an_approval_request_per_request(engine):
    load(engine, {"p": PERMIT, "g": forbid("require_approval")})
    first = decide(engine, request_id="r-1", execution_id="x-1", session_id="s-1")
    second = decide(engine, request_id="r-1", execution_id="x-1", session_id="s-1")
    assert (first["decision"], first["reason"]) == ("Deny", gated("g"))
    details = first["details"]
    assert list(details)[-4:] == ["intent", "escalation_required", "approval_request_id", "enforcement"]
    assert details["escalation_required"] is True
    assert re.fullmatch(r"appr_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                        details["approval_request_id"])
    assert details["approval_request_id"] != second["details"]["approval_request_id"]
    assert details["enforcement"] == decided("require_approval", "gate", 0, "g", gated("g"))


def test_a_gate_decides_while_a_refused_downgrade_shows_in_its_place(engine):
    load(engine, {"g": forbid("require_approval"), "o": forbid("observe")})
    response = decide(engine)
    assert (response["decision"], response["reason"]) == ("Deny", gated("g"))
    assert response["details"]["escalation_required"] is True
    enforcement = response["details"]["enforcement"]
    assert enforcement == {**decided("observe", "downgrade_refused", 0, "o", "no_granting_permit",
                                     detail=no_permit("o")), **observations("o")}
    assert list(enforcement) == ["effect", "class", "severity", "policy_id", "reason", "detail", "observations"]


def test_a_monitor_mode_allow_carries_the_granting_permits_obligations(engine):
    load(engine, {
        "p1": '@obligate_max_items("10")\n@obligate_redact("ssn")\npermit(principal, action, resource);',
        # Outside the selection pre-filter: the context has no "flag".
        "p2": '@obligate_redact("ssn, email")\n@obligate_max_items("5")\n'
              "permit(principal, action, resource) when { true || context.flag == 1 };",
        "o": forbid("observe"),
    })
    response = decide(engine)
    assert (response["decision"], response["reason"]) == ("Allow", monitor_allow("o"))
    details = response["details"]
    assert details["policies_evaluated"] == ["o", "p1"]
    assert details["obligations"] == {"redact": ["ssn", "email"], "max_items": 5}
    assert details["policy_results"][1:] == [
        {"policy_id": "p1", "policy_name": "p1", "applicable": False, "decision": "Deny", "reason": "Policy evaluated",
         "evaluation_time_ms": 0, "obligations": {"redact": ["ssn"], "max_items": 10}},
        {"policy_id": "p2", "policy_name": "p2", "applicable": False, "decision": "Allow",
         "reason": "Permit satisfied; Cedar Deny downgraded to Allow by a monitor-mode forbid",
         "evaluation_time_ms": 0, "obligations": {"redact": ["ssn", "email"], "max_items": 5}},
    ]
    assert list(details)[-2:] == ["obligations", "enforcement"]


@pytest.mark.parametrize("effect", ["terminate", "escalate"])
def test_a_deny_that_stands_carries_no_obligations(engine, effect):
    load(engine, {"p": '@obligate_max_items("3")\npermit(principal, action, resource);', "f": forbid(effect)})
    details = decide(engine)["details"]
    assert "obligations" not in details
    assert all("obligations" not in result for result in details["policy_results"])


def test_intent_failure_alone_enforces_nothing(engine):
    load(engine, {"p": PERMIT, "o": forbid("observe", when="false")})
    response = decide(engine, intent={"objective": "x", "category": "research", "risk_level": "low",
                                      "expires_at": "2000-01-01T00:00:00Z"})
    assert (response["decision"], response["reason"]) == ("Deny", "Intent validation failed: Intent has expired")
    assert "enforcement" not in response["details"]


# Where the documented behaviour would let a Deny become an Allow unsafely or
# report an effect that did not happen, the engine keeps the Deny and says so.

def test_an_unevaluable_forbid_keeps_a_monitor_mode_deny(engine):
    # Without the observe policy the erroring forbid denies fail-closed, so the
    # observe policy is not the only reason for the Deny.
    load(engine, {"p": PERMIT, "o": forbid("observe"), "f": forbid(when="context.amount > 5")})
    response = decide(engine)
    detail = ("forbid f could not be evaluated and still denies this request, so policy o is not the sole reason for "
              "the Cedar Deny; downgrade to Allow refused (fail-closed)")
    assert (response["decision"], response["reason"]) == ("Deny", refused("forbid_undetermined", detail))
    assert response["details"]["enforcement"] == {
        **decided("observe", "downgrade_refused", 0, "o", "forbid_undetermined", detail=detail), **observations("o")}


def test_a_failed_intent_keeps_a_monitor_mode_deny(engine):
    load(engine, {"p": PERMIT, "o": forbid("observe")})
    response = decide(engine, intent={"objective": "", "category": "research", "risk_level": "low"})
    detail = ("the declared intent failed validation (Intent objective cannot be empty), so policy o is not the sole "
              "reason for the Deny; downgrade to Allow refused (fail-closed)")
    assert (response["decision"], response["reason"]) == ("Deny", refused("intent_validation_failed", detail))
    assert response["intent_validation"]["errors"] == ["Intent objective cannot be empty"]
    assert response["details"]["enforcement"] == {
        **decided("observe", "downgrade_refused", 0, "o", "intent_validation_failed", detail=detail),
        **observations("o")}


@pytest.mark.parametrize("members", [{}, AGENT_REQUEST])
def test_a_quarantine_without_a_durable_mark_asks_for_no_lift(engine, members):
    load(engine, {"q": forbid("quarantine")})
    response = decide(engine, **members)
    assert (response["decision"], response["reason"]) == ("Quarantine", QUARANTINE_NOT_MARKED.format("q"))
    details = response["details"]
    assert details["quarantine"] == {"reason": "Quarantine forbid policy q fired", "anomaly_score": 0.0,
                                     "contributing_features": [], "model_version": None, "policy_id": "q"}
    assert details["enforcement"] == hard("quarantine", 2, "quarantine", False, "q")
    assert list(details)[-2:] == ["quarantine", "enforcement"]


@pytest.mark.parametrize(
    "members",
    [{}, {"principal": f'Agent::"{AGENT}"'}, {"principal": f'Agent::"{AGENT}"', "context": {"tenant_id": "acme"}}],
)
def test_a_revoke_without_an_agent_to_revoke_asks_for_no_lift(engine, members):
    load(engine, {"r": forbid("revoke")})
    response = decide(engine, **members)
    assert (response["decision"], response["reason"]) == ("Revoke", NOT_REVOKED.format("r"))
    assert response["details"]["enforcement"] == hard("revoke", 4, "revoke", False, "r")


def test_a_forbid_the_pre_selection_misses_still_decides(engine):
    # The pre-selection drops these forbids (a token holding "principal::" that names no user), yet
    # Cedar's answer names them: each must still show, keep the Deny and carry its effect.
    target = 'Document::"principal::secret"'
    load(engine, {
        "p": PERMIT,
        "o": forbid("observe"),
        "f": f"forbid(principal, action, resource == {target});",
    })
    response = decide(engine, resource=target)
    assert response["decision"] == "Deny"
    results = {r["policy_id"]: r for r in response["details"]["policy_results"]}
    assert results["f"]["applicable"] is True
    assert results["f"]["reason"] == "Policy evaluated (matched outside the selection pre-filter)"

    load(engine, {"t": f'@enforcement_effect("terminate")\nforbid(principal, action, resource == {target});'})
    assert decide(engine, resource=target)["decision"] == "Terminate"


def test_monitor_mode_forbids_are_all_set_aside_when_a_downgrade_is_weighed(engine):
    # An observe forbid that cannot be evaluated is monitor-mode too: it does not hold the Deny.
    load(engine, {"p": PERMIT, "o": forbid("observe"), "o2": forbid("observe", when="context.missing == 1")})
    response = decide(engine)
    assert (response["decision"], response["reason"]) == ("Allow", monitor_allow("o"))
    # A plain forbid that cannot be evaluated does.
    load(engine, {"g": forbid(when="context.missing == 1")})
    response = decide(engine)
    assert response["decision"] == "Deny"
    assert response["details"]["enforcement"]["reason"] == "forbid_undetermined"
