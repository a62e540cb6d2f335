"""Whichever allocation of a driver's start or unloading fails, the machine goes on without a crash, a leak or a lost
variable: a driver either works or is gone."""
import re

import pytest
from support import failing_allocations
from support.sweep import DRIVERS, START_UP_ASSERTIONS, allocations_of, stopped_at_start_up
from support.variables import as_before_or_after

# The drivers that can be unloaded, by the end of their file's name, and what makes them busy first.
UNLOADABLE = {"Netquad": ("745CBB015FFF", "ping -n 1 10.0.2.2\n"), "Diskwire": ("E8B07A35C412", ""),
              "Formview": ("5D90E2B86F34", ""), "Tagwright": ("08519BC439DF", "")}


@pytest.fixture
def machine_with_a_card(board):
    """Whose IPv4 driver asks for a lease as it starts."""
    board.options += ["--net", "user"]
    board.type("ifconfig -s eth0 dhcp\n")
    return board


def test_a_failed_allocation_at_start_up(machine_with_a_card):
    board = machine_with_a_card
    before = board.variables.load()
    board.type("")
    started, after = allocations_of(board, *DRIVERS), board.variables.load()
    for nth in failing_allocations(1, started + 1, 40):
        board.variables.save(before)
        run = board.type("echo up\n", status=None, tolerate=START_UP_ASSERTIONS, options=["--fail-alloc", nth])
        assert "up" in run.lines or stopped_at_start_up(run), nth
        assert as_before_or_after(before, after, board.variables.load()) == [], nth


@pytest.mark.parametrize("image", UNLOADABLE)
def test_a_failed_allocation_while_unloading(machine_with_a_card, image):
    board = machine_with_a_card
    end_of_guid, busy = UNLOADABLE[image]
    handle = re.search(rf"^(\w+): .*{end_of_guid}", board.script("dh -p LoadedImage").text, re.MULTILINE)[1]

    def allocations(keys, *options):
        board.type(busy + keys, options=options, status=None)
        return allocations_of(board)

    first = allocations("")
    last = allocations(f"unload -n {handle}\n")
    for nth in failing_allocations(first + 1, last + 1, 20):
        # A failed unload leaves the driver whole, so that the next can take it away.
        allocations(f"unload -n {handle}\nunload -n {handle}\n", "--fail-alloc", nth)
        assert [record["state"] for record in board.usage if record["image"] == image] == ["unloaded"], nth
