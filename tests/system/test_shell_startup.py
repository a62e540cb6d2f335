"""The shell's start: its options, startup.nsh, its variables, and the status that it ends with."""
import pytest
from support import Key
from support.shell import VARIABLES, not_recognized, persistent

QUIET = "Shell.efi -noversion -nomap"


def countdown(run):
    return [seconds for seconds in range(9, 0, -1) if f"Press ESC in {seconds} seconds to skip startup.nsh" in run]


def test_banner_and_variables(board):
    board.add_volume()
    keys = "echo %uefishellsupport% %uefishellversion% %uefiversion% %nonesting% %cwd%.\necho %path%\n"
    run = board.run(keys, shell="-NOMAP -NoStartup")
    assert run.lines[:3] == ["UEFI Interactive Shell v2.1", "Orvix", "UEFI v2.70 (Orvix, 0x00010000)"]
    assert run.lines[4] == "3 2.1 2.70 False ."
    assert run.lines[6] == ".\\" + "".join(rf";FS{n}:\efi\tools\;FS{n}:\efi\boot\;FS{n}:" "\\" for n in (0, 1))


def test_the_command_sets_name_their_profiles_in_the_order_that_they_register(board):
    # bcfg belongs to the debug set's profile, which registers it first; the boot configuration set then adds nothing.
    assert ";Driver1;Debug1;network1;tftp;" in board.type("echo %profiles%\n").lines


def test_the_mapping_table_follows_the_banner(board):
    board.add_disk(bytes(1 << 20))
    run = board.run(shell="Shell.efi -nostartup -_exit")
    assert run.lines[3] == "Mapping table"
    assert [line.split()[0] for line in run.lines[4::2]] == ["FS0:", "BLK0:", "BLK2:"]


def test_noconsoleout_silences_the_screen_but_not_redirection(board):
    board.write("s.nsh", "echo shown\nfs0:\necho kept >a out")
    assert board.run(shell=r"Shell.efi -noconsoleout -_exit fs0:\s").text.strip() == ""
    assert board.read("out") == b"kept\r\n"


@pytest.mark.parametrize("options, seconds, output", [
    ("", [5, 4, 3, 2, 1], "startup"),
    ("-delay :3", [3, 2, 1], "startup"),
    ("-delay", [5, 4, 3, 2, 1], "startup"),
    ("-delay 2 -nointerrupt", [], "startup"),
    ("-nostartup", [], None),
    (r"-delay fs0:\named -v", [], "named -v"),
    (r"-delay 0 -startup fs0:\named", [], "startup"),
])
def test_what_runs_first(board, options, seconds, output):
    board.write_all({"startup.nsh": "@echo startup%1", "named.nsh": "@echo named ^^%1"})
    run = board.run(shell=f"{QUIET} -noconsolein {options}")
    assert countdown(run) == seconds
    assert [line for line in run.lines if line and "Press" not in line] == ([output] if output else [])


@pytest.mark.parametrize("key, runs", [(Key.ESC, False), (" ", True)])
def test_a_key_ends_the_countdown(board, key, runs):
    board.write("startup.nsh", "@echo started")
    screen = board.terminal(f"{QUIET} -delay 50", fast_clock=False)
    screen.wait_for("Press ESC", busy=True)
    screen.send(key)
    screen.wait_for("Shell>", busy=True)
    assert ("started" in screen) == runs


def test_startup_nsh_beside_the_image_comes_first(board):
    board.add_image("Shell", "sub/inner.efi")
    board.write_all({"sub/startup.nsh": "@echo beside", "startup.nsh": "@echo root", "efi/tools/startup.nsh": "@echo path"})
    for expected, gone in (("beside", "sub/startup.nsh"), ("root", "startup.nsh"), ("path", "efi/tools/startup.nsh")):
        assert board.run(shell=rf"{QUIET} -_exit fs0:\sub\inner -noversion -nomap -delay 0 -_exit").lines[-1] == expected
        board.path(gone).unlink()


@pytest.mark.parametrize("script, words, status", [
    ("@exit 7", r"fs0:\s", 7),
    ("@exit /b 8", r"fs0:\s", 8),
    ("@nosuch", r"fs0:\s", 0),
    ("", r"fs0:\missing.nsh", 14),
    ("", "mkdir", 2),
    ("", "exit 9", 9),
    ("", r"echo a > fs9:\x", 14),
])
def test_exit_status(board, script, words, status):
    board.write("s.nsh", script)
    assert "Shell>" not in board.run(shell=f"{QUIET} -_exit {words}", status=status)


def test_the_named_file_s_words_keep_their_quotes(board):
    board.add_image("Witness", "my w.efi")
    run = board.run(shell=rf'{QUIET} -_exit "fs0:\my w" words "a b" "|" ">" c^ d')
    assert run.lines == ["[a b][|][>][c d]"]


@pytest.mark.parametrize("options, word", [("Shell.efi -x", "-x"), ('Shell.efi "open', 'Shell.efi "open')])
def test_bad_load_options(board, options, word):
    assert board.run(shell=options, status=2).lines == [f"The argument '{word}' is incorrect."]


def test_shellopt_stands_in_for_load_options(board):
    board.variables["ShellOpt", VARIABLES] = persistent("-noversion -nomap -_exit echo stored")
    assert board.run(shell="").lines == ["stored"]
    assert board.run(shell=f"{QUIET} -_exit echo given").lines == ["given"]

    board.variables["ShellOpt", VARIABLES] = persistent('"open')
    run = board.run(shell="")
    assert (run.lines[0], run.lines[-1]) == ("The argument '\"open' is incorrect.", "Shell>")


def test_the_prompt(machine):
    screen = machine.terminal()
    for line, answer in (("nosuch", not_recognized("nosuch")[:40]), ("fs0:", "FS0:\\>")):
        screen.press(line, "\r")
        screen.wait_for(answer)
    screen.press("exit 5\r")
    screen.wait_for_exit(5)


@pytest.mark.release
def test_any_one_allocation_may_fail(board):
    """Nothing crashes, asserts, leaks or loses a file."""
    board.write("inner.nsh", "echo %1 >v x\nexit /b 1")
    script = 'set -v a b\necho %a% >>a kept.txt\ninner "c d" | echo %a%\nnosuch'
    board.script(script)
    by_drivers = sum(image["allocations"] for image in board.usage if image["image"] != "Shell")
    for nth in range(by_drivers + 1, sum(image["allocations"] for image in board.usage) + 1):
        board.write("kept.txt", "kept")
        board.script(script, options=["--fail-alloc", nth], status=None)
        assert board.read("kept.txt").startswith(b"kept")
