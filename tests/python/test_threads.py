"""Documents on several threads: separate ones work in parallel, a shared one refuses."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import dez
from conftest import masked


def build(number: int, rows: int = 2000) -> dez.Document:
    document = dez.Document()
    table = document.add_table(0, 5, name=f"T{number}", head_rows=1)
    table.head_style = dez.Style(bold=True)
    table.fill([[f"{number}:{r}:{c}" for c in range(5)] for r in range(rows)])
    return document


def test_separate_documents_save_and_read_on_several_threads(tmp_path):
    def work(number: int):
        document = build(number)
        path = tmp_path / f"{number}.xml"
        document.save(path)
        read = dez.read(path)
        return masked(path.read_bytes()) == masked(document.to_bytes()), read.tables[0].rows[-1][-1]

    with ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(work, range(12)))
    assert results == [(True, f"{n}:1999:4") for n in range(12)]


def test_a_document_in_use_by_one_thread_refuses_another():
    document = build(0, rows=10)
    table = document.tables[0]
    writing = threading.Event()
    release = threading.Event()

    class Blocking:
        def __init__(self):
            self.data = bytearray()

        def write(self, data):
            writing.set()
            release.wait(10)
            self.data += data
            return len(data)

    sink = Blocking()
    saver = threading.Thread(target=document.save, args=(sink,))
    saver.start()
    try:
        assert writing.wait(10)
        for call in (lambda: table.set(0, 0, "x"), lambda: document.to_bytes(),
                     lambda: setattr(document, "show_grid", False), lambda: table.fill([["y"]])):
            with pytest.raises(RuntimeError, match="in use by another thread"):
                call()
    finally:
        release.set()
        saver.join()
    table.set(0, 0, "x")
    assert dez.read(document.to_bytes()).tables[0].rows[0][0] == "x"


@pytest.mark.parametrize("work", ["save", "read"])
def test_other_threads_run_while_a_document_is_saved_or_read(work, tmp_path):
    document = build(0, rows=200_000)
    data = document.to_bytes()
    path = tmp_path / "big.xml"
    done = threading.Event()

    def run():
        if work == "save":
            document.save(path)
        else:
            dez.read(data)
        done.set()

    ticks = 0
    thread = threading.Thread(target=run)
    start = time.perf_counter()
    thread.start()
    while not done.is_set():
        ticks += 1
        time.sleep(0.001)
    thread.join()
    elapsed = time.perf_counter() - start
    # Holding the interpreter for the whole call would leave this thread a
    # tick or two; released, it ticks through most of the call.
    assert ticks > 5 and ticks * 0.001 > elapsed / 10
