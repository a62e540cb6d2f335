"""The board as a process: a real image on it, its options, its console on pipes and on a terminal, its store."""
import re
import signal
import subprocess
import termios
import time
import uuid
from pathlib import Path

import pytest

from support import Board, Key, Variable, ctrl
from support.variables import GLOBAL_VARIABLE, HEADER, SIGNATURE, checksum

CHURN = "Churn", "2b7d1c54-0e8a-4f63-a9d2-71c3e5b8f409"


def probe_on_terminal(board, action, **setup):
    return board.terminal(app="Probe", shell=action, **setup)


def test_an_application_prints_reads_and_waits(machine):
    machine.write("data/in.txt", "some bytes")
    if isinstance(machine, Board):
        machine.variables["PlatformLang"] = b"en-US\0"
    run = machine.app("Probe", "basics")
    assert run.lines == ["Hello from the probe", "file: some bytes", "variable: en-US", "timer: 1"]
    assert machine.read("out.txt") == b"some bytes"


def test_the_status_is_the_low_byte_of_the_images(machine):
    machine.app("Probe", "nothing", status=14)


@pytest.mark.parametrize("action, keys, report", [
    ("wait", "!", r"ASSERT \[Probe\]"),
    ("leak", "", "leak: Probe left 1 pool blocks"),
    ("misuse", "", "misuse"),
    ("overrun", "", "Sanitizer"),
])
def test_trouble_fails_a_run_whatever_its_status(tmp_path, action, keys, report):
    with Board(tmp_path, "sanitize") as board, pytest.raises(pytest.fail.Exception, match=report):
        board.app("Probe", action, keys=keys, status=None)


@pytest.mark.parametrize("action", ["wait", "poll"])
def test_piped_keys_survive_a_reset_and_their_end_is_the_boards(board, action):
    run = board.app("Probe", action, keys=f"a\n{Key.F12}r\u00e9{ctrl('s')}\x1b")
    assert run.text == "ready\nkey 0 61\nkey 0 D\nkey 16 0\nready\nkey 0 E9\nkey 0 13\nkey 17 0\n"
    assert board.app("Probe", action, keys="sa").text == "ready\n"


@pytest.mark.parametrize("window, mode, first_line", [((80, 25), (80, 25), 76), ((132, 43), (132, 43), 58)])
def test_a_terminal_shows_the_grid(board, window, mode, first_line):
    screen = probe_on_terminal(board, "draw", size=window)
    screen.wait_for("wrap")
    assert (screen.lines[0], screen.lines[-1]) == (f"line {first_line}", "size {}x{}".format(*mode))
    assert screen.lines[3] == f"line {first_line + 3}".ljust(mode[0] - 2) + "\u250c\u2500"
    assert (screen.lines[4], screen.cursor) == ("wrap?[2J", (8, 4))
    assert (screen.colors("wrap"), screen.colors("size")) == (("yellow", "blue"), ("lightgray", "black"))


def test_a_low_terminal_follows_the_cursor(board):
    screen = probe_on_terminal(board, "wait", size=(80, 24))
    screen.wait_for("ready")
    screen.press("a" * 30, "b")
    assert screen.lines == ["key 0 61"] * 22 + ["key 0 62", ""]
    screen.send("\x1b")
    screen.wait_for("key 17 0")


@pytest.mark.both_boards
@pytest.mark.parametrize("keys, status", [("q", 0), ("s", 0), ("!", 70), (ctrl("\\"), -signal.SIGINT)])
def test_the_terminal_is_restored_on_every_way_out(board, keys, status):
    screen = probe_on_terminal(board, "wait")
    screen.wait_for("ready")
    assert not termios.tcgetattr(screen.device)[3] & termios.ECHO
    screen.send(keys)
    screen.wait_for_exit(status, tolerate="ASSERT")
    assert termios.tcgetattr(screen.device)[3] & termios.ECHO
    assert b"\x1b[r\x1b[m\x1b[?7h\x1b[?25h" in screen.output


@pytest.mark.both_boards
def test_ctrl_c_reaches_a_busy_image(board):
    screen = probe_on_terminal(board, "break")
    screen.wait_for("busy", busy=True)
    screen.send(ctrl("c"))
    assert "interrupted" in screen.wait_for_exit()


@pytest.mark.release
@pytest.mark.parametrize("action", ["wait", "poll"])
def test_an_idle_board_seldom_wakes(board, action):
    screen = probe_on_terminal(board, action, fast_clock=False)
    screen.wait_for("ready")

    def wakings():
        status = Path(f"/proc/{screen.process.pid}/status").read_text()
        return int(re.search(r"\nvoluntary_ctxt_switches:\s+(\d+)", status)[1])

    start, before = time.monotonic(), wakings()
    screen.wait_for(lambda _: time.monotonic() > start + 0.3)
    assert wakings() - before < 60 + 100 * (time.monotonic() - start)


@pytest.mark.release
def test_killing_the_board_leaves_a_store_that_loads(board):
    board.variables["Kept"] = Variable(b"kept", 3)
    for moment in range(20):
        before = board.variables.path.stat().st_mtime_ns
        with subprocess.Popen(board.command(app="Probe", shell="churn"), stdin=subprocess.DEVNULL) as process:
            while board.variables.path.stat().st_mtime_ns == before:
                assert process.poll() is None
            time.sleep(moment / 4000)
            process.kill()
        assert board.variables["Kept"].attributes == 3
        assert len(board.variables[CHURN]) == 65536 and len(set(board.variables[CHURN])) == 1
    # A draft that a kill left goes at the next start.
    draft = board.variables.path.with_name(board.variables.path.name + ".new")
    draft.write_bytes(b"half a store")
    board.app("Probe", "wait")
    assert not draft.exists() and board.variables["Kept"] == b"kept"


def raw_store(*records):
    """A store file of (name as UCS-2 bytes, attributes, data) records, whatever they hold."""
    vendor = uuidlib_bytes(GLOBAL_VARIABLE)
    content = SIGNATURE + b"".join(HEADER.pack(vendor, attributes, len(name) // 2, len(data)) + name + data
                                   for name, attributes, data in records)
    return content + checksum(content)


def uuidlib_bytes(text):
    return uuid.UUID(text).bytes_le


MIB = 1 << 20


@pytest.mark.both_boards
@pytest.mark.parametrize("records", [
    [("Big".encode("utf-16-le"), 7, b"x" * MIB)],
    [(f"V{number:02}".encode("utf-16-le"), 7, b"x" * (MIB - 100)) for number in range(17)],
    [(b"A\0", 0xFFFFFFFF, b"x")],
    [(b"A\0", 7 | 0x20, b"x")],
    [(b"A\0", 7, b"x"), (b"A\0", 7, b"y")],
    [(b"A\0\x00\xd8", 7, b"x")],
], ids=["variable", "store", "attributes", "authenticated", "twice", "surrogate"])
def test_a_store_beyond_the_limits_of_its_writes_is_refused(board, records):
    board.variables.path.write_bytes(raw_store(*records))
    errors = board.app("Probe", "wait", status=64).errors
    assert re.fullmatch(r"board: .+ holds what no write could store: .+\n", errors)
    assert board.variables.path.read_bytes() == raw_store(*records)


@pytest.mark.both_boards
def test_a_store_at_the_limits_loads(board):
    records = [(f"V{number:02}".encode("utf-16-le"), 7, b"x" * (MIB - 100)) for number in range(16)]
    board.variables.path.write_bytes(raw_store(*records))
    board.app("Probe", "wait")
    assert len(board.variables) == 16


@pytest.mark.parametrize("damage", [
    lambda good: good[:-1], lambda good: good[:3], lambda good: good.replace(b"ab", b"ac"),
])
def test_a_damaged_store_is_refused_and_left_alone(board, damage):
    board.variables["Name"] = b"ab"
    damaged = damage(board.variables.path.read_bytes())
    board.variables.path.write_bytes(damaged)
    assert "damaged" in board.app("Probe", "churn", status=64).errors
    assert board.variables.path.read_bytes() == damaged


@pytest.mark.parametrize("options", [
    ["--volume", "/no/such/folder"], ["--volume", ".,size=many"], ["--volume", ".,size=0"], ["--disk", "."],
    ["--disk", "/no/such/file"],
])
def test_a_bad_device_is_refused_in_one_line(board, options):
    run = board.app("Probe", "wait", options=options, status=64)
    assert re.fullmatch(r"board: .+\n", run.errors)
