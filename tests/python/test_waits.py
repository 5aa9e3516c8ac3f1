"""Reads that wait for a writer (a named FIFO) end as Python's own reads
do: Ctrl-C raises KeyboardInterrupt from the call that waits, a signal
whose handler returns leaves the read waiting, and a run stops and closes
while one of its files waits, also when another thread iterates it."""

import os
import signal
import threading
import time

import pytest

import declsift

FORMS = ["basic", "rich"]


@pytest.fixture
def fifo(tmp_path):
    """A FIFO that no writer opens. Should a read wait on it for good, a
    writer comes after 30 s and goes, so that the test ends and fails."""
    path = tmp_path / "f.go"
    os.mkfifo(path)
    released = []

    def release():
        released.append(True)
        os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))

    guard = threading.Timer(30, release)
    guard.start()
    yield path
    guard.cancel()
    assert not released, "the read waited until the guard's writer came"


def signal_main_thread(number, after):
    threading.Timer(after, signal.pthread_kill, (threading.get_ident(), number)).start()


CALLS = {
    "describe_file": lambda path, form: declsift.describe_file(path, form=form),
    "describe_paths": lambda path, form: list(declsift.describe_paths([path], 2, form=form)),
    "json_lines": lambda path, form: list(declsift.json_lines([path], 2, form=form)),
}


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("call", CALLS, ids=str)
def test_ctrl_c_ends_a_wait_for_a_writer(fifo, call, form):
    signal_main_thread(signal.SIGINT, 0.3)
    with pytest.raises(KeyboardInterrupt):
        CALLS[call](fifo, form)


def test_a_signal_whose_handler_returns_leaves_the_read_waiting(tmp_path):
    path = tmp_path / "f.go"
    os.mkfifo(path)
    seen = []
    previous = signal.signal(signal.SIGUSR1, lambda number, frame: seen.append(number))

    def write_late():
        time.sleep(0.6)
        with open(path, "w", encoding="utf-8") as writer:
            writer.write("package p\n\nfunc F() {}\n")

    writer = threading.Thread(target=write_late)
    try:
        signal_main_thread(signal.SIGUSR1, 0.2)
        writer.start()
        records = declsift.describe_file(path)
    finally:
        writer.join()
        signal.signal(signal.SIGUSR1, previous)
    assert seen == [signal.SIGUSR1]
    assert [record["name"] for record in records] == ["F"]


@pytest.mark.parametrize("start", ["describe_paths", "json_lines"])
def test_close_from_another_thread_ends_a_run_that_waits(fifo, start):
    run = getattr(declsift, start)([fifo], 2)
    taken = []
    iterating = threading.Thread(target=lambda: taken.append(list(run)))
    iterating.start()
    time.sleep(0.3)
    run.close()
    iterating.join()
    assert taken == [[]]
