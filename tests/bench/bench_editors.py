"""The editors: how the cost of a whole visit, and of a keystroke, grows with the file."""
from harness import Row, script_command, seconds
from support import Key

LINE = b"The quick brown fox jumps over the lazy dog.\r\n"
SMALL, LARGE = (16 << 20) // 10, 16 << 20
# They change the length near the start of the file, where that moves the most.
EDITS = {
    "edit": "ab\r" + Key.BACKSPACE * 3 + Key.F6 + Key.F7,
    "hexedit": Key.F4 + Key.F5 + Key.F6 + Key.F7 * 2 + Key.BACKSPACE + "ab" + Key.HOME,
}


def measure(folder):
    def visit(editor, size, rounds):
        content = LINE * (size // len(LINE))
        command = script_command(folder, f"@echo -off\nFS0:\n{editor} file", "--fast-clock")
        keys = EDITS[editor] * rounds + Key.F3 + "y"
        return seconds(command, prepare=lambda: (folder / "file").write_bytes(content), input=keys.encode())

    for editor in EDITS:
        small, large = (visit(editor, size, 1) for size in (SMALL, LARGE))
        yield Row(f"{editor}: open, edit and save ten times the bytes", large / small, at_most=12)
        growth = (visit(editor, LARGE, 3000) - large) / (visit(editor, SMALL, 3000) - small)
        yield Row(f"{editor}: a keystroke in ten times the bytes", growth, at_most=1.5)
