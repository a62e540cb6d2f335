"""The message compiler refuses tables that would give a wrong package, and says where."""

import subprocess
import sys
from pathlib import Path

import pytest

TOOL = Path(__file__).parents[2] / "tools" / "make_strings.py"


@pytest.mark.parametrize(
    "name, text, complaint",
    [
        ("b.strings", 'Taken "other"', "Taken has another text at"),
        ("b.strings", 'Other = 2 "text"', "the id 2 belongs to Taken"),
        ("b.strings", "Taken = 3", "Taken has another id at"),
        ("b.strings", "CpHelp = 3", "CpHelp has no en-US text"),
        ("b.strings", 'Other "a" de "b"', "unknown language de"),
        ("b.strings", r'Other "FS0:\dir"', r"unknown escape \d"),
        ("b.strings", 'Other "open', 'unexpected "'),
        ("b.strings", 'Other "\U0001f600"', "Other holds a character that UCS-2 text can't"),
        ("cp.help", ".SH NAME", "a help page begins with"),
    ],
)
def test_a_faulty_source_is_refused(tmp_path, name, text, complaint):
    (tmp_path / "a.strings").write_text('Taken = 2 "text"\n')
    (tmp_path / name).write_text(text + "\n", encoding="utf-8")
    command = [sys.executable, TOOL, "--namespace", "msg", "--header", "messages.h", "a.strings", name]
    run = subprocess.run(command, cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 1
    assert run.stderr.startswith(f"{name}:1: error: {complaint}")
    assert not (tmp_path / "messages.h").exists()
