"""docs/commands.md is up to date, shows each command's help as the shell does, and its examples run on the board."""

import importlib.util
import re
import subprocess
import sys
from pathlib import Path

import pytest

from support.pci_rom import rom_image

ROOT = Path(__file__).parents[2]
TOOLS = ROOT / "tools"
TOOL = TOOLS / "make_command_reference.py"


def test_the_command_reference_is_up_to_date():
    run = subprocess.run([sys.executable, TOOL, "--check"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr


def test_the_command_reference_holds_every_command_as_help_shows_it(board):
    reference = (ROOT / "docs" / "commands.md").read_text()
    pages = dict(re.findall(r"^## (\S+)\n\n```text\n(.*?)\n```$", reference, re.MULTILINE | re.DOTALL))
    briefs = dict(re.findall(r"^\| \[(\S+)\]\(#\S+\) \| (.*) \|$", reference, re.MULTILINE))

    lines = ["help"] + [f"echo ==== {name}\nhelp {name} -verbose" for name in pages]
    listing, *shown = board.script("\n".join(lines)).text.split("\n==== ")
    assert dict(re.findall(r"^(\S+) +- (.*)$", listing, re.MULTILINE)) == briefs
    assert {name: page.rstrip("\n") for name, page in (text.split("\n", 1) for text in shown)} == pages


def test_each_line_of_the_listing_fits_an_80_column_screen():
    # help lists a command as its name in 14 columns, "- " and the summary; a longer line wraps mid-word.
    reference = (ROOT / "docs" / "commands.md").read_text()
    briefs = dict(re.findall(r"^\| \[(\S+)\]\(#\S+\) \| (.*) \|$", reference, re.MULTILINE))
    assert {name: brief for name, brief in briefs.items() if len(f"{name:<14}- {brief}") >= 80} == {}


# Each page's examples run where `scripts/run` leaves a user: at the prompt after the boot manager, here through
# startup.nsh, with one volume and one card on user-mode networking whose TFTP server serves FS0:. A page that names
# fs1: or eth1 gets a second volume or card. The files that the examples name are there, and what SETUP gives the
# page's command has run. A script runs with the arguments "a b", and one that reads %lasterror% runs once more first
# thing in a shell started with -nostartup, where no command has set it yet. Examples that need what the board lacks,
# or keys and a screen, or that end the shell, are left to the tests of their commands.
NEEDS_WHAT_THE_BOARD_LACKS = {"drvcfg -f 0 17 28", "drvdiag -c", "drvdiag -s 17 28"}
NEEDS_KEYS = {"edit", "edit startup.nsh", "hexedit test.bin", "hexedit -d blk0 0 2", "hexedit -m 0x40000000 512",
              "help -b", "dh -b", "type -b startup.nsh", "pci 1 0 -s 0 -i -b", "unload -v 25", "pause", "exit",
              "reset -s"}
SETUP = {
    "cd": r"mkdir fs1:\logs",
    "dmpstore": "setvar BootNext -nv -rt =0000",
    "efidecompress": "eficompress driver.efi driver.cmp",
    "mv": "mkdir logs",
    "ping": "ifconfig -s eth0 dhcp\nstall 2000000",
    "rm": "mkdir logs",
    "setvar": "setvar BootNext -nv -rt =0000",
}
EXIT_CODES = {"exit /b 1": "0x1"}
FRESH_SHELL = r"Shell.efi -nostartup -noversion -nomap -_exit FS0:\{} a b"


def examples(page):
    """The examples of a help page: each is a list of lines typed at the prompt, or a script."""
    section = page.partition("\nEXAMPLES:\n")[2].partition("\nRETURN VALUES:")[0]
    for item in re.split(r"^  \* ", section, flags=re.MULTILINE)[1:]:
        lines = item.splitlines()
        body = lines[next(i for i, line in enumerate(lines) if line.endswith(":")) + 1:]
        typed = [m[1] for line in body if (m := re.match(r"^    (?:\w+:\\[^>]*|Shell)> (.*)$", line))]
        yield (typed, False) if typed else ([line[4:] for line in body if line.strip()], True)


PAGES = dict(re.findall(r"^## (\S+)\n\n```text\n(.*?)\n```$", (ROOT / "docs" / "commands.md").read_text(),
                        re.MULTILINE | re.DOTALL))


def load_tool(name):
    spec = importlib.util.spec_from_file_location(name, TOOLS / f"{name}.py")
    tool = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(tool)
    return tool


MAKE_STRINGS = load_tool("make_strings")


def messages(folder):
    """The names and texts of the messages in the string tables below a folder, as the tool that compiles them reads
    them."""
    for path in sorted((ROOT / folder).rglob("*.strings")):
        for where, tokens in MAKE_STRINGS.entries(path):
            if tokens[0] != "language":
                message = MAKE_STRINGS.parse_message(where, tokens)
                if MAKE_STRINGS.DEFAULT in message.texts:
                    yield message.name, message.texts[MAKE_STRINGS.DEFAULT]


def shown_as(message):
    """A pattern for a message as a console on pipes shows it: without its colours, anything for its values."""
    plain = re.sub(r"%[NEHBV]", "", message).removesuffix("\r\n")
    return ".*".join(map(re.escape, re.split(r"%[-0-9.]*l?[a-zA-Z]", plain)))


# Some commands leave %lasterror% alone, so an example is judged by what it prints as well: a command's complaint is a
# message of its set that begins with its name; a script command's, which may not, is any of its set's; and a failure
# that ends a script, or a word that names no command, the shell reports.
COMPLAINT = re.compile("|".join(shown_as(text) for text in {
    *(text for folder in ("firmware/shell/commands", "firmware/treeplant") for _, text in messages(folder)
      if text.startswith("%H%s%N: ")),
    *(text for _, text in messages("firmware/shell/commands/script")),
    *(text for name, text in messages("firmware/shell/core")
      if name in ("ScriptError", "CommandError", "NotRecognized")),
}))


def complaints(output):
    """The lines of an example's output in which something says that it failed."""
    return [line for line in output.splitlines() if COMPLAINT.match(line)]


def test_the_examples_are_judged_by_the_complaints_that_they_print():
    # What the board printed for examples planted to fail, and lines of examples that run well.
    planted = ["bcfg: Numbers must be under 2.", "set: Environment Variable 'nosuch' not defined.",
               "stall: Invalid argument - 'x'", "Syntax after analyzing ne",
               "Script Error Status: Aborted (line number 1)",
               "'frob' is not recognized as an internal or external command, operable program, or script file."]
    fine = ["Target = 0002.", "bcfg: Add Boot0002 as 2", "Option: 00. Variable: Boot0000", "    path = .\\;FS0:\\",
            "fine", "FS0:\\> set -v target 1", "10"]
    assert complaints("\n".join(planted + fine)) == planted


@pytest.mark.release
@pytest.mark.parametrize("name", [name for name, page in PAGES.items() if "\nEXAMPLES:\n" in page])
def test_each_example_runs_on_the_board_as_written(board, name):
    files = {name: b"text\r\n" for name in ("a.txt", "old.txt", "x.log", "a.log", "b.log", "a.tmp", "dir1/file1.dat")}
    rom = rom_image(board.image("LifecycleDriver").read_bytes(), last=True)
    board.write_all({**files, "efi/boot/": "", "card.rom": rom, "test.bin": bytes(256)})
    for copy in ("boot.efi", "bootaa64.efi", "saved.efi", "loader.efi", "driver.efi", "efi/os/loader.efi"):
        board.add_image("Foundation", copy)
    board.add_image("Netquad")
    board.options += ["--net", f"user,tftp={board.root}"] * (2 if "eth1" in PAGES[name] else 1)
    if "fs1:" in PAGES[name]:
        board.add_volume()

    lines = ["@echo -off", "fs0:", *(f"{line} > NUL" for line in SETUP.get(name, "").splitlines())]
    cases, scripts = [], []
    for number, (example, is_script) in enumerate(examples(PAGES[name])):
        if is_script and not set(example) & NEEDS_KEYS:
            board.write(f"example{number}.nsh", "\r\n".join(example))
            code = next((EXIT_CODES[line] for line in example if line in EXIT_CODES), "0x0")
            cases.append((f"example{number} a b", " / ".join(example), code))
            if any("%lasterror%" in line for line in example):
                scripts.append((f"example{number}.nsh", " / ".join(example), code))
        elif not is_script:
            cases += [(line, line, "0x0") for line in example if line not in NEEDS_WHAT_THE_BOARD_LACKS | NEEDS_KEYS]
    for index, (run, _, _) in enumerate(cases):
        lines += [f"echo =={index}", run, f"echo ={index}=%lasterror%"]
    board.write("startup.nsh", "\r\n".join(lines + [""]))
    shown = {int(m[1]): (m[3], complaints(m[2]))
             for m in re.finditer(r"^==(\d+)\n(.*?)^=\1=(\w+)$", board.boot().text, re.MULTILINE | re.DOTALL)}
    failed = {line: shown.get(index) for index, (_, line, code) in enumerate(cases) if shown.get(index) != (code, [])}
    for script, line, code in scripts:
        run = board.run(shell=FRESH_SHELL.format(script), status=None)
        if (f"0x{run.status:X}", complaints(run.text)) != (code, []):
            failed[f"{line} (in a new shell)"] = (f"0x{run.status:X}", complaints(run.text))
    assert failed == {}
