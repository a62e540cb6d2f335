"""The configuration database, from the board's table of tokens to an image that asks for them."""
import subprocess
import sys

import pytest

from support import ROOT


@pytest.mark.both_boards
def test_serves_the_boards_tokens(board):
    tree, in_volume, boot_state = board.app("KnobReader").lines[-3:]
    assert tree.endswith("/FvFile(8E2F4B70-1D6A-4C53-9B38-A5C07E91D264)")
    assert in_volume == "in this volume: 1"
    assert boot_state == "boot state: 1, then 0"


@pytest.mark.both_boards
@pytest.mark.parametrize("has_uart", [True, False], ids=["on_the_uart", "on_the_console"])
def test_a_second_database_refuses_to_start_and_the_first_serves_on(board, has_uart):
    board.add_image("Knobstore")
    board.add_image("KnobReader")
    run = board.script("load Knobstore.efi\nKnobReader.efi", options=[] if has_uart else ["--uart-as-ram"])
    refusal = "Knobstore not started: the firmware already has a configuration database"
    assert (run.uart if has_uart else run.text).splitlines().count(refusal) == 1
    assert "boot state: 1, then 0" in run


@pytest.mark.parametrize("token, complaint", [
    ('type = "u8", value = 256', "too big"),
    ('type = "text", value = "abc", max_size = 6', "exceeds max_size"),
    ('type = "u8", vaule = 1', "unknown key vaule"),
    ('type = "u8", number = 1', "'spaces' is missing"),
])
def test_the_tool_names_a_faulty_token(tmp_path, token, complaint):
    table, database = tmp_path / "tokens.toml", tmp_path / "tokens.db"
    table.write_text(f'token = [{{name = "A.B", {token}}}]')
    tool = subprocess.run([sys.executable, ROOT / "tools/make_knob_database.py", table, database],
                          capture_output=True, text=True)
    assert tool.returncode == 1 and "A.B" in tool.stderr and complaint in tool.stderr
    assert not database.exists()
