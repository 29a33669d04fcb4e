import json
import shutil
import subprocess

import pytest

from conftest import decide, run_isolated

PERMIT = "permit(principal, action, resource);"


def test_defaults_are_filled_for_an_object(engine):
    assert engine.add_policy(json.dumps({"name": "n", "code": PERMIT})) is None
    assert decide(engine)["decision"] == "Allow"


@pytest.mark.parametrize(
    "text, message",
    [
        ("{", "invalid policy JSON: EOF while parsing an object at line 1 column 1"),
        ("{} x", "invalid policy JSON: trailing characters at line 1 column 4"),
        ('"permit"', 'policy does not match schema: invalid type: string "permit", expected struct Policy'),
        ('{"code":"c"}', "policy does not match schema: missing field `name`"),
        ("{}", "policy does not match schema: missing field `name`"),
        ('{"name":"n","code":"c","active":null}', "policy does not match schema: invalid type: null, expected a boolean"),
        ('{"name":"n","code":"c","created_at":null}',
         "policy does not match schema: invalid type: null, expected an RFC 3339 formatted date and time string"),
        ('{"id":null,"name":"n","code":"c"}', "policy does not match schema: invalid type: null, expected a string"),
        ('["i","n","c"]', "policy does not match schema: invalid length 4, expected struct Policy with 8 elements"),
        ('["i","n","c",null,true,"2024-01-01T00:00:00Z","2024-01-01T00:00:00Z",null,9]',
         "policy does not match schema: invalid length 9, expected fewer elements in array"),
    ],
)
def test_malformed_policies_raise_value_error(engine, text, message):
    with pytest.raises(ValueError) as raised:
        engine.add_policy(text)
    assert str(raised.value) == message


def test_array_form_and_repeated_members(engine):
    engine.add_policy(json.dumps(["p1", "n", PERMIT, None, True, "2024-01-01T00:00:00Z", "2024-01-01 00:00:00 UTC"]))
    engine.add_policy('{"id":"p2","name":"first","name":"second","code":"forbid(principal, action, resource);"}')
    response = decide(engine)
    assert response["decision"] == "Deny"
    names = {r["policy_id"]: r.get("policy_name") for r in response["details"]["policy_results"]}
    assert names == {"p1": "n", "p2": "second"}


def test_load_path_failures_raise_runtime_error(engine):
    with pytest.raises(RuntimeError) as raised:
        engine.add_policy('{"name":"n","code":"permit(principal, action"}')
    assert str(raised.value).startswith("add_policy failed: Policy syntax error: ")

    with pytest.raises(RuntimeError) as raised:
        engine.add_policy(json.dumps({"name": "n", "code": '@obligate_max_items("0") ' + PERMIT, "id": "bad"}))
    assert str(raised.value).startswith("add_policy failed: Policy syntax error: policy bad rejected: malformed")

    engine.add_policy(json.dumps({"id": "same", "name": "n", "code": PERMIT}))
    with pytest.raises(RuntimeError) as raised:
        engine.add_policy(json.dumps({"id": "same", "name": "n", "code": PERMIT}))
    assert str(raised.value) == (
        "add_policy failed: Policy syntax error: Failed to add policy to set: duplicate template or policy id `same`"
    )
    assert decide(engine)["decision"] == "Allow"


def test_an_inactive_policy_takes_no_part(engine):
    engine.add_policy(json.dumps({"id": "off", "name": "n", "code": PERMIT, "active": False}))
    response = decide(engine)
    assert response["decision"] == "Deny"
    assert response["details"]["policy_results"] == []
    with pytest.raises(RuntimeError):
        engine.add_policy(json.dumps({"id": "off", "name": "n", "code": PERMIT}))


# A random source that always fails, as on a host that cannot supply random bytes.
NO_RANDOM_BYTES = r"""
#include <errno.h>
#include <stddef.h>
#include <sys/types.h>
ssize_t getrandom(void *buffer, size_t length, unsigned int flags) {
    (void)buffer; (void)length; (void)flags;
    errno = ENOSYS;
    return -1;
}
"""


def test_a_host_without_random_bytes_is_no_fault_of_the_policy(tmp_path):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build the failing random source")
    (tmp_path / "no_random.c").write_text(NO_RANDOM_BYTES)
    library = tmp_path / "libno_random.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(library), str(tmp_path / "no_random.c")], check=True)
    script = f"""
import json, halvenmoor_engine as hm
engine = hm.PolicyEngine()
engine.add_policy(json.dumps({{"id": "given", "name": "n", "code": {PERMIT!r}}}))
try:
    engine.add_policy(json.dumps({{"name": "n", "code": {PERMIT!r}}}))
except Exception as error:
    print(type(error).__name__, error)
"""
    printed = run_isolated(script, LD_PRELOAD=str(library), PYTHONHASHSEED="0")
    assert printed == ("RuntimeError add_policy failed: cannot generate a policy id: "
                       "the operating system could not supply random bytes\n")
