"""docs/commands.md is up to date, shows each command's help as the shell does, and its examples run on the board."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

from support.pci_rom import rom_image

ROOT = Path(__file__).parents[2]
TOOL = ROOT / "tools" / "make_command_reference.py"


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
# page's command has run. A script runs with the arguments "a b". Examples that need what the board lacks, or keys and
# a screen, or that end the shell, are left to the tests of their commands.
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

    lines, cases = ["@echo -off", "fs0:", *(f"{line} > NUL" for line in SETUP.get(name, "").splitlines())], []
    for number, (example, is_script) in enumerate(examples(PAGES[name])):
        if is_script and not set(example) & NEEDS_KEYS:
            board.write(f"example{number}.nsh", "\r\n".join(example))
            code = next((EXIT_CODES[line] for line in example if line in EXIT_CODES), "0x0")
            cases.append((f"example{number} a b", " / ".join(example), code))
        elif not is_script:
            cases += [(line, line, "0x0") for line in example if line not in NEEDS_WHAT_THE_BOARD_LACKS | NEEDS_KEYS]
    lines += [line for index, (run, _, _) in enumerate(cases) for line in (run, f"echo ={index}=%lasterror%")]
    board.write("startup.nsh", "\r\n".join(lines + [""]))
    shown = dict(re.findall(r"^=(\d+)=(\w+)$", board.boot().text, re.MULTILINE))
    assert {line: shown.get(str(i)) for i, (_, line, code) in enumerate(cases) if shown.get(str(i)) != code} == {}
