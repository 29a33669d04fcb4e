import ctypes
import json
import os

import pytest

from conftest import decide

# glibc's _Fork (2.34+) makes a child without running any atfork handler. PyDLL
# keeps the GIL through the call, so the child starts out holding it.
LIBC_FORK = getattr(ctypes.PyDLL(None), "_Fork", None)

ANSWERS = 500


def fresh_ids(engine, answers):
    """The ids `answers` answers drew: each names its request and its execution."""
    ids = []
    for _ in range(answers):
        answer = decide(engine)
        ids += [answer["request_id"], answer["execution_id"].removeprefix("exec_")]
    return ids


def start_child(make_child, engine):
    """Makes a child that draws ids and writes them as JSON to the pipe; returns its pid and the pipe's read end."""
    read_end, write_end = os.pipe()
    pid = make_child()
    if pid == 0:
        status = 1
        try:
            os.close(read_end)
            text = json.dumps(fresh_ids(engine, ANSWERS)).encode()
            while text:
                text = text[os.write(write_end, text):]
            status = 0
        finally:
            os._exit(status)
    os.close(write_end)
    assert pid > 0, "no child was made"
    return pid, read_end


@pytest.mark.parametrize("make_child", [
    pytest.param(os.fork, id="os.fork"),
    pytest.param(LIBC_FORK, id="_Fork", marks=pytest.mark.skipif(LIBC_FORK is None, reason="libc has no _Fork")),
])
def test_parent_and_child_draw_different_ids(engine, make_child):
    parent_ids = fresh_ids(engine, 3)  # the parent's pool now holds a block, partly used
    pid, read_end = start_child(make_child, engine)
    parent_ids += fresh_ids(engine, ANSWERS)
    with os.fdopen(read_end, "rb") as reader:
        child_text = reader.read()
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0, "the child failed"
    child_ids = set(json.loads(child_text))
    assert len(child_ids) == 2 * ANSWERS
    assert len(child_ids.intersection(parent_ids)) == 0
