#!/usr/bin/python3
"""Writes docs/commands.md from the shell's help pages (firmware/**/*.help), as `help NAME -verbose` shows them.

usage: make_command_reference.py [--check]    (--check writes nothing, and fails when the file is out of date)
"""
import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
REFERENCE = ROOT / "docs" / "commands.md"
SHELL_COMMANDS = Path("firmware/shell/commands")


class Page:
    """One help page. The shell shows the lines of its sections, but not the empty ones, # comments, or anything
    after a second title."""

    def __init__(self, path):
        title, *lines = path.read_text(encoding="utf-8").splitlines()
        words = title.split()
        if len(words) < 2 or words[0] != ".TH":
            sys.exit(f"{path.relative_to(ROOT)}:1: error: a help page begins with .TH and the command's name")
        self.name = words[1]
        self.lines, self.brief, section = [], "", None
        for line in lines:
            if line.startswith(".TH"):
                break
            if line.startswith(".SH "):
                section = line.split()[1]
            elif line and not line.startswith("#") and section:
                self.lines.append(line)
                if section == "NAME" and not self.brief:
                    self.brief = line
        folder = path.parent.relative_to(ROOT)
        self.owner = None if folder.is_relative_to(SHELL_COMMANDS) else folder.name.capitalize()


def table_cell(text):
    return text.replace("|", r"\|")


def reference(pages):
    out = [
        "# Commands",
        "",
        "What `help NAME -verbose` shows for each command of the shell. `tools/make_command_reference.py` makes this",
        "file from the help pages beside the commands' code, and a test fails when it is out of date.",
        "",
        "The examples run on the board as `scripts/run` starts it, with one volume and one network card, once the",
        "files that they name are there: their handle numbers and addresses are that board's. An example with",
        "`fs1:` needs a second volume, and one with `eth1` a second card (`--volume`, `--net`). An example that needs",
        "what the board lacks says so, and a test runs the others.",
    ]
    for owner in sorted({page.owner for page in pages if page.owner}):
        names = " and ".join(f"`{page.name}`" for page in pages if page.owner == owner)
        out += ["", f"{names} come with {owner}, and are there while it is loaded."]
    out += ["", "| command | what it does |", "|---|---|"]
    out += [f"| [{page.name}](#{page.name}) | {table_cell(page.brief)} |" for page in pages]
    for page in pages:
        out += ["", f"## {page.name}", "", "```text", *page.lines, "```"]
    return "\n".join(out) + "\n"


def pages():
    found = sorted((Page(path) for path in (ROOT / "firmware").rglob("*.help")), key=lambda page: page.name)
    for first, second in zip(found, found[1:]):
        if first.name == second.name:
            sys.exit(f"error: two help pages for {first.name}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="fail if docs/commands.md is out of date")
    text = reference(pages())
    if parser.parse_args().check:
        if not REFERENCE.exists() or REFERENCE.read_text(encoding="utf-8") != text:
            sys.exit("docs/commands.md is out of date: run tools/make_command_reference.py")
    else:
        REFERENCE.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
