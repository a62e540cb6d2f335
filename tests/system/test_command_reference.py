"""docs/commands.md is up to date, and shows each command's help as the shell does."""

import re
import subprocess
import sys
from pathlib import Path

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
