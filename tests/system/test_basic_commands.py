"""echo, ver, set, mkdir, cd and exit, and through them what all commands share."""
import re

import pytest


def test_a_wrong_command_line_is_refused_in_the_words_of_its_set(board):
    refusals = {
        "ver -x": "ver: Unknown flag - '-x'",
        "ver now": "ver: Too many arguments",
        "cd a b": "cd: Too many arguments.",
        "md": "mkdir: Too few arguments.",
        "exit 12z": "exit: Invalid argument - '12z'",
        "exit -1": "exit: Unknown flag - '-1'",
    }
    run = board.script("".join(f"cd .\n{line}\necho %lasterror%\n" for line in refusals))
    assert run.lines == [line for message in refusals.values() for line in (message, "0x2")]


def test_echo(board):
    run = board.script('''
        echo one    "two  three" -5 ^^-x
        echo ""
        echo
        echo -on ignored
        echo
    ''')
    assert run.lines == ["one two  three -5 -x", "", "Echo is off.", r"FS0:\> echo", "Echo is on."]


def test_ver(board):
    lines = board.script("ver\nver -terse\nver -_pa -s").lines
    assert re.fullmatch(r"UEFI v2\.\d\d \(.+, 0x[0-9A-F]{8}\)", lines.pop(2))
    assert lines == ["UEFI Interactive Shell v2.1", "Orvix", "UEFI Interactive Shell v2.1", "2.1", "64"]


def test_set_keeps_a_variable_over_a_reset_unless_it_is_volatile(board):
    board.script('set kept "a b"\nset -v fleeting 1\nset deleted 2\nset -d deleted')
    lines = board.script("set kept\nset fleeting\nset deleted\nset").lines
    assert lines[:3] == [
        "    kept = a b",
        "set: Environment Variable 'fleeting' not defined.",
        "set: Environment Variable 'deleted' not defined.",
    ]
    assert {"    kept = a b", "     cwd = FS0:"} <= set(lines[3:])


def test_set_keeps_short_and_long_values_whole(board):
    # The name and value travel together, in a small buffer or, when they are longer, in pool.
    values = ["a", "b" * 60, "c" * 61, "d" * 300]
    script = "".join(f"set -v n{i} {value}\n" for i, value in enumerate(values))
    assert board.script(script + "echo %n0% %n1% %n2% %n3%").lines == [" ".join(values)]


def test_set_refuses_and_leaves_lasterror_alone(board):
    run = board.script("cd .\nset -d\nset -d x y\nset a 1 2\nset lasterror 5\nset -d cwd\necho %lasterror%")
    assert run.lines == [
        "set: Missing argument for flag - '-d'",
        "set: Too many arguments.",
        "set: Too many arguments.",
        "set: Unable to set lasterror",
        "set: Environment Variable 'cwd' could not be deleted.",
        "0x0",
    ]


def test_mkdir_stops_at_its_first_failure(board):
    run = board.script(r"""
        mkdir a a\b "c d"
        mkdir A never
        echo %lasterror%
        mkdir x\y never
        echo %lasterror%
    """)
    assert run.lines == ["Directory 'A' already exists.", "0x2", r"Directory 'x\y' unable to create.", "0xF"]
    assert board.listing() == ["a/", "a/b/", "c d/", "run.nsh"]


def test_cd_moves_about(board):
    board.write_all({"efi/boot/": "", "my dir/": ""})
    steps = [
        ("cd efi/boot/", r"FS0:\efi\boot"),
        ("cd..", r"FS0:\efi"),
        (r'cd "\my dir"', r"FS0:\my dir"),
        (r"cd ..\efi\.\boot", r"FS0:\efi\boot"),
        ("cd\\", "FS0:"),
        ("cd ..", "FS0:"),
    ]
    assert board.script("".join(f"{line}\ncd\n" for line, _ in steps)).lines == [place for _, place in steps]


def test_cd_on_another_mapping_does_not_go_there(board):
    board.add_volume().write_all({"tmp/": "", "logs/": ""})
    run = board.script("cd fs1:\\tmp\ncd fs1:logs\ncd\nfs1:\ncd")
    assert run.lines == [r"FS1:\tmp", r"FS1:\logs", "FS0:", r"FS1:\logs"]


def test_cd_refuses(board):
    refusals = {
        "cd nosuch": r"cd: Directory not found - 'FS0:\nosuch'",
        "cd run.nsh": r"cd: 'FS0:\run.nsh' is not a directory.",
        r"cd fs7:\x": r"cd: 'fs7:\x' is not a directory.",
        "cd fs0:": "cd: No mapping found.",
    }
    run = board.script("".join(f"{line}\necho %lasterror% %cwd%\n" for line in refusals))
    assert run.lines == [line for message in refusals.values() for line in (message, "0xE FS0:")]
    run = board.script("@cd\n@cd ..\n@cd efi", verbatim=True)
    assert run.lines == ["cd: Current directory not specified."] * 3


@pytest.mark.parametrize("line, status", [("exit", 0), ("exit 0x1F", 31)])
def test_exit_ends_the_shell_from_within_a_script(board, line, status):
    board.write("inner.nsh", f"{line}\r\necho inner goes on\r\n")
    assert board.script("inner.nsh\necho outer goes on", status=status).lines == []


def test_exit_b_ends_only_a_script_if_there_is_one(board):
    board.write("inner.nsh", "exit /b 3\r\necho inner goes on\r\n")
    assert board.script("inner.nsh\necho %lasterror%").lines == ["0x3"]
    assert "0x" not in board.type("exit /b 4\necho %lasterror%\n", status=4)
