"""Whichever allocation fails, a command ends without a crash or a leak, and leaves a file either as it was or whole."""
import pytest
from support import failing_allocations

MOST_RUNS = 40


@pytest.mark.parametrize("line", [
    "eficompress in out", "efidecompress packed out", "dmpstore -all -s out", "dmpstore -all -l saved", "comp in packed",
    "setvar V =--Pci(1,2)", "memmap", "dh -d -v", "devtree", "bcfg boot add 0 in Name",
])
def test_a_failed_allocation(board, line):
    def allocations(script, *options):
        board.write("out", "old")
        board.script(script, options=options, status=None)
        return sum(image["allocations"] for image in board.usage)

    board.write("in", "some text, some more text")
    board.variables["V"] = b"1"
    board.script("eficompress in packed\ndmpstore -all -s saved")
    first, last = allocations("# nothing"), allocations(line)
    whole = board.read("out")
    for nth in failing_allocations(first, last, MOST_RUNS):
        allocations(line, "--fail-alloc", nth)
        assert board.read("out") in (b"old", whole)
