"""Finding one's way through the setup pages on a terminal."""
import struct

import pytest

from .forms import HIGHLIGHT
from .keys import Key


def open_front_page(board, **setup):
    board.variables["OsIndications"] = struct.pack("<Q", 1)
    screen = board.terminal(shell=None, **setup)
    screen.wait_for("Boot Maintenance Manager")
    return screen


def go_to(screen, text):
    """Moves the highlight down to the row with the text."""
    for _ in range(20):
        rows = (row for row, line in enumerate(screen.lines[3:-4], 3) if text in line[:57])
        if any(screen.colors((column, row)) == HIGHLIGHT for row in rows for column in range(3, 50)):
            return
        screen.press(Key.DOWN)
    pytest.fail(f"the highlight never reaches {text!r}:\n{screen.text}")


def choose(screen, *texts):
    for text in texts:
        go_to(screen, text)
        screen.press(Key.ENTER)


def pop_up_box(screen, text):
    """The columns and rows, first to last, of the framed box that holds the text."""
    column, row = screen.find(text)
    lines = screen.lines
    left = column - 1
    top = next(above for above in range(row, -1, -1) if lines[above][left:left + 1] == "┌")
    bottom = next(below for below in range(row, len(lines)) if lines[below][left:left + 1] == "└")
    return left, top, lines[top].index("┐", left), bottom


def beside(lines, box):
    """The lines with the box cut out of them."""
    left, top, right, bottom = box
    return [line if not top <= row <= bottom else (line[:left].ljust(left) + line[right + 1:]).rstrip()
            for row, line in enumerate(lines)]
