import datetime
import json

import pytest

DASH = "\u2014"
UNSATISFIABLE_TAIL = (
    ". Every call it makes, tool calls and its own model turns alike, would be denied. Set time_budget_seconds on "
    "the spawn request, or raise subagent_time_budget_threshold_seconds on the agent or tenant record. This is a "
    "deployment configuration error, not a policy decision.")


def parent(tools=("read", "write"), max_depth=3, budget=600, depth=0, **extra):
    scope = {"allowed_tools": list(tools), "allowed_resources": [{"matcher": "doc-1"}, {"matcher": "doc-2"}],
             "allowed_intents": ["research"], "max_depth": max_depth, "time_budget_seconds": budget, "depth": depth}
    scope.update(extra)
    return json.dumps(scope)


def requested(tools=("read",), budget=300, max_depth=2, resources=(("doc-1",),)):
    return json.dumps({"allowed_tools": list(tools), "allowed_resources": [list(r) for r in resources],
                       "allowed_intents": ["research"], "max_depth": max_depth, "time_budget_seconds": budget})


def utc(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


@pytest.mark.parametrize(
    "parent_text, requested_text, reason, violations",
    [
        (parent(), requested(tools=("read", "shell", "shell", "net", "db")),
         '4 tool(s) not in parent.allowed_tools (e.g. ["shell", "shell", "net"])', ["AllowedTools"]),
        (parent(), requested(tools=("shell",), budget=601),
         '1 tool(s) not in parent.allowed_tools (e.g. ["shell"]); '
         "time_budget_seconds 601 exceeds parent.time_budget_seconds 600", ["AllowedTools", "TimeBudget"]),
        (parent(), requested(max_depth=3, resources=(("doc-3",),)),
         '1 resource(s) not in parent.allowed_resources (e.g. ["doc-3"]); max_depth 3 exceeds parent.max_depth - 1 = 2',
         ["AllowedResources", "MaxDepth"]),
        (parent(max_depth=0), requested(max_depth=0), "max_depth 0 exceeds parent.max_depth - 1 = 0", ["MaxDepth"]),
        # The wildcard grants on the parent's side only.
        (parent(tools=("read",)), requested(tools=("*",)), '1 tool(s) not in parent.allowed_tools (e.g. ["*"])',
         ["AllowedTools"]),
        (parent(), requested(budget=0),
         f"unsatisfiable scope: the resolved time_budget_seconds is 0 {DASH} min(requested 0, parent 600, tenant "
         f"threshold 18446744073709551615) {DASH} so the child's deadline would be its own spawn instant"
         + UNSATISFIABLE_TAIL, ["TimeBudget"]),
        (parent(deadline="2001-01-01T00:00:00.250+02:00"), requested(),
         "unsatisfiable scope: the parent is already at its deadline (2000-12-31T22:00:00.250+00:00), so the "
         "child's deadline would be in the past" + UNSATISFIABLE_TAIL, ["TimeBudget"]),
    ],
)
def test_deny_answers(engine, parent_text, requested_text, reason, violations):
    text = engine.attenuate_scope(parent_text, requested_text)
    assert json.loads(text) == {"decision": "Deny", "reason": reason, "violations": violations}
    assert DASH not in text or "\\u2014" not in text  # written as raw UTF-8


def test_reason_is_cut_at_a_character_boundary(engine):
    tool = "\u00e9" * 400  # 800 bytes
    answer = json.loads(engine.attenuate_scope(parent(), requested(tools=(tool,))))
    reason = answer["reason"].encode()
    assert len(reason) <= 512 and len(reason) >= 510
    assert answer["reason"].startswith('1 tool(s) not in parent.allowed_tools (e.g. ["')


def test_allow_answer_is_written_in_order(engine):
    before = datetime.datetime.now(datetime.timezone.utc)
    text = engine.attenuate_scope(parent(), requested())
    after = datetime.datetime.now(datetime.timezone.utc)
    answer = json.loads(text)
    granted = answer["granted_scope"]
    assert list(answer) == ["decision", "granted_scope"]
    assert list(granted) == ["allowed_tools", "allowed_resources", "allowed_intents", "max_depth",
                             "time_budget_seconds", "deadline", "parent_run_handle_id", "depth"]
    assert (granted["parent_run_handle_id"], granted["depth"], granted["time_budget_seconds"]) == ("cv-root", 1, 300)
    assert granted["deadline"].endswith("Z")
    deadline = utc(granted["deadline"])
    five_minutes = datetime.timedelta(seconds=300)
    assert before + five_minutes - datetime.timedelta(milliseconds=1) <= deadline <= after + five_minutes


def test_parent_deadline_is_converted_and_kept(engine):
    soon = (datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=100)).replace(microsecond=0)
    written = soon.astimezone(datetime.timezone(datetime.timedelta(hours=2))).isoformat()
    answer = json.loads(engine.attenuate_scope(parent(deadline=written, parent_run_handle_id="h-7"), requested()))
    granted = answer["granted_scope"]
    assert granted["deadline"] == soon.strftime("%Y-%m-%dT%H:%M:%SZ")
    assert granted["parent_run_handle_id"] == "h-7"


def test_largest_budgets_far_ahead_do_not_overflow(engine):
    answer = json.loads(engine.attenuate_scope(
        parent(deadline="9999-12-31T23:59:59Z", budget=4294967295, max_depth=4294967295, depth=4294967295),
        requested(budget=4294967295, max_depth=4294967294)))
    granted = answer["granted_scope"]
    assert answer["decision"] == "Allow"
    assert (granted["time_budget_seconds"], granted["depth"]) == (4294967295, 4294967295)
    assert utc(granted["deadline"]).year >= 2162


@pytest.mark.parametrize(
    "parent_text, requested_text, message",
    [
        ("", "", "invalid parent scope JSON: EOF while parsing a value at line 1 column 0"),
        ("{", "[", "invalid parent scope JSON: EOF while parsing an object at line 1 column 1"),
        (parent() + " {}", "5", "invalid parent scope JSON: trailing characters at line 1 column "
                                + str(len(parent()) + 2)),
        (parent(), "5", "invalid requested scope JSON: invalid type: integer `5`, expected struct RequestedScope "
                        "at line 1 column 1"),
        (parent(), '{"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":-1}',
         "invalid requested scope JSON: invalid value: integer `-1`, expected u32 at line 1 column 78"),
        # Nesting is limited in a member the scope does not have too.
        pytest.param(parent()[:-1] + ', "zzz": ' + "[" * 100_000 + "]" * 100_000 + "}", requested(),
                     "invalid parent scope JSON: recursion limit exceeded at line 1 column "
                     + str(len(parent()) + 8 + 127), id="deep-unknown-member"),
    ],
)
def test_unreadable_scopes(engine, parent_text, requested_text, message):
    with pytest.raises(ValueError) as raised:
        engine.attenuate_scope(parent_text, requested_text)
    assert str(raised.value) == message


def test_answers_depend_on_nothing_loaded(engine):
    before = json.loads(engine.attenuate_scope(parent(), requested(tools=("shell",))))
    engine.add_policy(json.dumps({"name": "all", "code": "forbid(principal, action, resource);"}))
    assert json.loads(engine.attenuate_scope(parent(), requested(tools=("shell",)))) == before
