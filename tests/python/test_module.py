import pytest

import halvenmoor_engine as hm
from conftest import run_isolated

# Fails one allocation of the module's execution, each in turn, then executes
# the module again. Each turn loads its own copy of the library, so none of its
# classes has been made before.
FAILING_EXECUTIONS = """
import importlib.util, os, shutil, tempfile, _testcapi
import halvenmoor_engine
source = halvenmoor_engine.__file__
with tempfile.TemporaryDirectory() as folder:
    for nth in range(80):
        path = os.path.join(folder, "%d-%s" % (nth, os.path.basename(source)))
        shutil.copyfile(source, path)
        spec = importlib.util.spec_from_file_location("halvenmoor_engine", path)
        module = importlib.util.module_from_spec(spec)
        _testcapi.set_nomemory(nth, nth + 1)
        try:
            spec.loader.exec_module(module)
            first = "ok"
        except BaseException as error:
            first = type(error).__name__
        finally:
            _testcapi.remove_mem_hooks()
        again = importlib.util.module_from_spec(spec)
        try:
            spec.loader.exec_module(again)
            again.PolicyEngine()
            second = "ok"
        except BaseException as error:
            second = type(error).__name__
        print(first, second)
"""


def test_module_surface():
    assert hm.__all__ == ["PolicyEngine", "version"]
    assert hm.version() == "0.2.2"
    assert hm.version.__module__ == "halvenmoor_engine"
    assert hm.version.__text_signature__ == "()"


def test_class_surface():
    cls = hm.PolicyEngine
    assert (cls.__module__, cls.__name__, cls.__qualname__) == ("builtins", "PolicyEngine", "PolicyEngine")
    assert cls.__doc__.startswith("The in-process Halvenmoor policy engine.")
    signatures = {
        "ready": "($self)",
        "add_policy": "($self, policy_json)",
        "authorize": "($self, request_json)",
        "attenuate_scope": "($self, parent_scope_json, requested_scope_json)",
    }
    for name, signature in signatures.items():
        method = getattr(cls, name)
        assert method.__text_signature__ == signature
        assert all(len(line) <= 76 for line in method.__doc__.splitlines())
        assert not method.__doc__.endswith("\n")
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    engine = cls()
    with pytest.raises(AttributeError):
        engine.new_attribute = 1
    assert engine.ready() is True


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: hm.PolicyEngine(1), "PolicyEngine.__new__() takes 0 positional arguments but 1 was given"),
        (lambda: hm.PolicyEngine(x=1), "PolicyEngine.__new__() got an unexpected keyword argument 'x'"),
        (lambda: hm.PolicyEngine().authorize(),
         "PolicyEngine.authorize() missing 1 required positional argument: 'request_json'"),
        (lambda: hm.PolicyEngine().attenuate_scope(),
         "PolicyEngine.attenuate_scope() missing 2 required positional arguments: "
         "'parent_scope_json' and 'requested_scope_json'"),
        (lambda: hm.PolicyEngine().attenuate_scope("{}"),
         "PolicyEngine.attenuate_scope() missing 1 required positional argument: 'requested_scope_json'"),
        (lambda: hm.PolicyEngine().add_policy("a", "b"),
         "PolicyEngine.add_policy() takes 1 positional arguments but 2 were given"),
        (lambda: hm.PolicyEngine().authorize("{}", request_json="{}"),
         "PolicyEngine.authorize() got multiple values for argument 'request_json'"),
        (lambda: hm.PolicyEngine().authorize(request="{}"),
         "PolicyEngine.authorize() got an unexpected keyword argument 'request'"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


@pytest.mark.parametrize(
    "argument, error, message",
    [
        (b"{}", TypeError, "'bytes' object is not an instance of 'str'"),
        (None, TypeError, "'None' is not an instance of 'str'"),
        (5, TypeError, "'int' object is not an instance of 'str'"),
        ("\ud800", UnicodeEncodeError, None),
    ],
)
def test_non_text_arguments_carry_a_note(argument, error, message):
    with pytest.raises(error) as raised:
        hm.PolicyEngine().authorize(argument)
    if message is not None:
        assert str(raised.value) == message
    if hasattr(raised.value, "add_note"):
        assert raised.value.__notes__ == ["while processing 'request_json'"]


def test_str_subclass_and_keyword_arguments_are_accepted(engine):
    class Text(str):
        pass

    by_position = engine.authorize(Text('["User::\\"u\\"", "read", "doc"]'))
    by_keyword = engine.authorize(request_json='["User::\\"u\\"", "read", "doc"]')
    assert '"decision":"Deny"' in by_position and '"decision":"Deny"' in by_keyword


def test_failures_leave_the_engine_usable(engine):
    with pytest.raises(ValueError):
        engine.authorize("{")
    with pytest.raises(RuntimeError):
        engine.authorize('{"principal":"","action":"a","resource":"r"}')
    assert engine.ready() is True
    assert '"decision":"Deny"' in engine.authorize('["p","a","r"]')


def test_a_failed_import_can_be_retried():
    pytest.importorskip("_testcapi")
    outcomes = [line.split() for line in run_isolated(FAILING_EXECUTIONS).splitlines()]
    assert {first for first, _ in outcomes} <= {"ok", "MemoryError", "RuntimeError"}
    assert {second for _, second in outcomes} == {"ok"}
