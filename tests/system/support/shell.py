"""What the tests of the shell's core share."""
from .machine import ucs2
from .variables import Variable

VARIABLES = "158def5a-f656-419c-b027-7a3192c079d2"
ALIASES = "5e53d8e9-9283-4132-b40c-8323c4e9032f"
CANNOT_REDIRECT = "Unable to redirect file."


def persistent(text):
    """The value of a shell variable or an alias, for board.variables."""
    return Variable(ucs2(text), 3)


def not_recognized(word):
    return f"'{word}' is not recognized as an internal or external command, operable program, or script file."


def script_error(status, line):
    return f"Script Error Status: {status} (line number {line})"


def check_lines(board, cases, before=()):
    """Runs each line as a script of its own, so that a failure ends only that. `cases` maps lines to their output."""
    board.add_image("Witness", "w.efi")
    script = list(before)
    for number, line in enumerate(cases):
        board.write(f"cases/{number}.nsh", line)
        script += [f"cases\\{number}.nsh", "echo ====="]
    outputs = board.script("\n".join(script)).text.split("=====\n")[:-1]
    assert dict(zip(cases, (output.splitlines() for output in outputs), strict=True)) == {
        line: [output] if isinstance(output, str) else output for line, output in cases.items()
    }
