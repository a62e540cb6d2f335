"""What every image stands on: its start and end, the debug UART, and the routines that differ by processor."""
import re

import pytest

STARTING = ["construct name", "construct event of sample", "entry"]
ENDING = ["destruct event of sample", "destruct name"]


def test_a_driver_constructs_in_order_and_leaves_nothing_behind(machine):
    machine.add_image("LifecycleDriver")
    assert [line for line in machine.app("Lifecycle").lines if line] == [
        *STARTING, "plain started: Success", "unload", *ENDING, "plain unloaded: Success",
        *STARTING, "stubborn started: Success", "unload", "stubborn unloaded: Access Denied",
        "unload", *ENDING, "stubborn unloaded: Success",
        *STARTING, *ENDING, "fail started: Aborted",
    ]


def checked_readings(machine):
    run = machine.app("Foundation")
    readings = {name: int(value) for name, value in re.findall(r"^(.+)=(\d+)$", run.text, re.MULTILINE)}
    assert readings["memory faults"] == 0
    assert readings["line"] in (32, 64, 128)
    assert readings["entry"] == 2
    assert readings["frequency"] == readings["register 0"] >= 1_000_000
    assert readings["ticks"] > 0 and readings["id"] and readings["features 0"]
    assert "through the UART" in run.uart + run.text
    return readings


@pytest.mark.both_boards
def test_processor_routines_are_legal_in_a_process(board):
    checked_readings(board)


@pytest.mark.aarch64
@pytest.mark.parametrize("virtualization", ["off", "on"], ids=["EL1", "EL2"])
def test_processor_routines_run_on_aarch64(qemu, virtualization):
    qemu.options += ["-machine", f"virtualization={virtualization}"]
    readings = checked_readings(qemu)
    assert readings["routine"] == 192
    assert readings["ticks"] >= readings["frequency"] * 0.009  # Around a stall of 10 ms.


@pytest.mark.both_boards
def test_the_uart_stays_untouched_where_the_memory_map_has_memory(board):
    # The page answers as the UART would, so only the memory map can tell the image to keep off: a store is misuse.
    assert "through the UART" in board.app("Foundation").uart
    run = board.app("Foundation", options=["--uart-as-ram"])
    assert "memory faults=0" in run.text
    assert run.uart == ""
