r'''The fixtures of the system tests: files in, a script or keys in, text or a screen out.

    from support import Key, ctrl

    def test_copy(board):
        board.write("a.txt", "hello")                       # on FS0:; text or bytes, folders are made as needed
        run = board.script("""
            cp a.txt b.txt
            echo %lasterror%
        """)
        assert run.lines[-1] == "0x0"                       # also run.text, run.status, run.uart, `"text" in run`
        assert board.read("b.txt") == b"hello"              # also read_text(), listing(), path()

    def test_history(board):
        screen = board.terminal()                           # the shell's prompt on an 80x25 terminal
        screen.press("echo one\n", Key.UP)                  # returns when the board has dealt with the keys
        assert screen.cursor_line == "Shell> echo one"      # also lines, text, cursor, colors(), wait_for()

`board` is a machine with an empty volume FS0: and an empty variable store, which last from run to run within a test.
Each of these powers it on, with the fast clock:

    board.script(text)         the shell runs the script, with echo off and in FS0:\ unless verbatim=True
    board.type(keys)           the keys go to the shell's prompt through a pipe; "\n" is Enter
    board.boot(keys)           the same from power-on, through the boot manager
    board.app(name, words)     an application of tests/images runs in the shell's place
    board.run(shell=, keys=)   the shell with exactly these load options
    board.terminal()           any of these on a terminal, to go on step by step: see support/terminal.py

A run fails the test on an assertion, a sanitizer report, a misuse of a service, a leak, a hang, or a status other than
`status=` (0 unless given; None for any); `tolerate=` is a pattern for the report of trouble that a test causes on
purpose. `failing_allocations(first, last, most)` gives the allocations that a test makes fail with --fail-alloc: a
sample of `most`, or all of them under `scripts/test --long`; support/sweep.py and as_before_or_after() of
support/variables.py give the rest that such a test needs. Before a run:

    board.add_volume(size=)    FS1:, FS2: and so on, with the same file methods
    board.add_disk(content)    a raw disk; gives its path
    board.add_image(name)      a built image as FS0:\<name>.efi
    board.add_driver(name)     a driver in the firmware volume, which starts at power-on
    board.variables["Name"]    non-volatile variables, also after a run: see support/variables.py
    board.options              a list of further options, such as ["--net", "user"]; also `options=` of one run
    board.prefix               words before the command, such as ["ip", "netns", "exec", name]

The board is the sanitized one. Mark a test `release` for the real PE32+ images, or `both_boards` for one run on each;
--board=release changes the default. The fixture `qemu` has the file methods, add_image, add_driver, script, app,
terminal and boot_plain for the images on the independent firmware, once for each processor; mark a test `aarch64` for
that one alone. The fixture `machine` runs a test on both boards and both processors' firmware.
'''
import pytest

pytest.register_assert_rewrite("support")

import support.sweep  # noqa: E402
from support import Board, Qemu  # noqa: E402
from support.network import Network, can_make_networks  # noqa: E402

PRESETS = ("sanitize", "release")
PROCESSORS = ("aarch64", "x86_64")


def pytest_addoption(parser):
    parser.addoption("--board", choices=PRESETS, default="sanitize", help="the board of the tests that name none")
    parser.addoption("--long", action="store_true", help="make every allocation fail in turn, not a sample")


def pytest_configure(config):
    support.sweep.LONG = config.getoption("--long")
    config.addinivalue_line("markers", "release: runs on the release board, with the PE32+ images")
    config.addinivalue_line("markers", "both_boards: runs on the sanitized and on the release board")
    config.addinivalue_line("markers", "aarch64: runs on the independent firmware for aarch64 alone")


def pytest_generate_tests(metafunc):
    if metafunc.definition.get_closest_marker("both_boards"):
        metafunc.parametrize("board", PRESETS, indirect=True)
    if "qemu" in metafunc.fixturenames:
        processors = PROCESSORS[:1] if metafunc.definition.get_closest_marker("aarch64") else PROCESSORS
        metafunc.parametrize("qemu", processors, indirect=True)


@pytest.fixture
def board(request, tmp_path):
    default = "release" if request.node.get_closest_marker("release") else request.config.getoption("--board")
    with Board(tmp_path / "board", getattr(request, "param", default)) as machine:
        yield machine


@pytest.fixture
def network(board, tmp_path):
    """Puts the board into a namespace of its own, on a TAP device: see support/network.py."""
    if not can_make_networks():
        pytest.skip("a network namespace needs root and /dev/net/tun")
    with Network(tmp_path / "network") as namespace:
        board.prefix = namespace.prefix
        board.options += namespace.options
        yield namespace


@pytest.fixture
def qemu(request, tmp_path):
    with Qemu(tmp_path / "qemu", request.param) as machine:
        yield machine


@pytest.fixture(params=(*PRESETS, *PROCESSORS))
def machine(request, tmp_path):
    with Qemu(tmp_path, request.param) if request.param in PROCESSORS else Board(tmp_path, request.param) as machine:
        yield machine
