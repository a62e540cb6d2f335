"""The IPv4 driver on a TAP device, against Linux and against hand-made frames."""
import pytest

from support.ip4 import SETTINGS, static_settings
from support.network import BOARD, HOST


@pytest.fixture
def screen(board, network):
    board.variables[SETTINGS] = static_settings(gateway=HOST)
    return board.terminal()


@pytest.mark.both_boards
def test_linux_pings_the_board(screen, network):
    for size in (0, 56, 1472, 1473, 60000, 65507):
        report = network.run("ping", "-A", "-c", 3, "-w", 10, "-s", size, "-p", "a55a01", BOARD)
        assert " 3 received" in report and "wrong" not in report and "BAD" not in report
