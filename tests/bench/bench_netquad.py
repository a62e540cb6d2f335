"""A flood of pings from Linux to the board at its prompt, against a minimal program on the same TAP device."""
import contextlib
import re
import subprocess
import time
from pathlib import Path

from harness import Row, ratio_row, record_usage
from support import Board
from support.ip4 import SETTINGS, static_settings
from support.network import BOARD, BOARD_MAC, TAP, Network, can_make_networks

COUNT = 100_000
RUNS = 3


def flood(network):
    """The seconds that it takes, and the number of pings that are lost."""
    network.run("ping", "-c", 1, "-w", 10, "-i", 0.05, BOARD)
    start = time.perf_counter()
    report = network.run("ping", "-f", "-q", "-c", COUNT, BOARD, timeout=120)
    return time.perf_counter() - start, COUNT - int(re.search(r"(\d+) received", report)[1])


def flood_board(folder):
    quiet = contextlib.redirect_stdout(None)  # A board shows its screen when it is stopped.
    with quiet, Network(folder / "network") as network, Board(folder, "release") as board:
        board.prefix, board.options = network.prefix, network.options
        board.variables[SETTINGS] = static_settings()
        screen = board.terminal(fast_clock=False)
        flooded = flood(network)
        screen.send("reset -s\r")
        screen.wait_for_exit()
    record_usage(board.usage)
    return flooded


def flood_peer(folder, program):
    with Network(folder) as network:
        network.run("ip", "neighbour", "add", BOARD, "lladdr", BOARD_MAC, "dev", TAP)
        network.start(program, TAP)
        return flood(network)


def measure(folder):
    if not can_make_networks():
        return
    program = folder / "tap_echo"
    subprocess.run(["clang-19", "-O2", "-o", program, Path(__file__).with_name("tap_echo.c")], check=True)
    ours, peers = zip(*((flood_board(folder / f"board{run}"), flood_peer(folder / "peer", program)) for run in range(RUNS)))
    ratios = (board[0] / peer[0] for board, peer in zip(ours, peers))
    yield ratio_row("ping -f: round trip, against a minimal TAP echo", ratios, at_most=2)
    yield Row(f"ping -f: lost of {RUNS} x {COUNT}", sum(lost for _, lost in ours), at_most=0, unit="pings")
