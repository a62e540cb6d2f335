"""Execute, nested shells, and the environment that a caller passes."""
import pytest
from support.shell import VARIABLES, persistent, script_error


@pytest.fixture(params=["", "-nonest"], ids=["nested", "in_process"])
def execute(request, board):
    """Runs a script under either way to execute, and gives the lines that it marked with a bracket or a colon."""
    def run(script):
        board.add_image("Witness", "w.efi")
        board.write("run.nsh", f"@echo -off\nFS0:\n{script}")
        lines = board.run(shell=rf"Shell.efi -noversion -nomap {request.param} -_exit FS0:\run.nsh").lines
        assert ("Orvix" in lines) == (not request.param)
        return [line for line in lines if line.startswith(("[", "executed:", "visited"))]
    return run


def test_the_line_keeps_its_meaning_and_gives_its_status(execute, board):
    board.write("b.nsh", "@exit /b 3")
    board.write("startup.nsh", "@echo [startup]")
    assert execute("""
        w execute "w words ^"a b^" ^"|^" ^^^^^# c"
        w execute "echo piped | w enclose > out"
        w execute mkdir
        w execute "w end 8000000000000015"
        w execute b
        w execute nosuch
        w execute "VISIT me"
        w execute " "
    """) == [
        "[a b][|][#][c]", "executed: Success, 0", "executed: Success, 0", "executed: Success, 8000000000000002",
        "executed: Success, 15", "executed: Success, 3", "executed: Success, 800000000000000E",
        "visited with me", "executed: Success, 8000000000000007", "executed: Success, 0",
    ]
    assert board.read_text("out") == "<piped/>\n"


def test_variables_are_shared(execute):
    assert execute(r"""
        set -v x old
        set -v path FS0:\mine
        w execute "set -v x new"
        w execute "w words ^%path^% ^%cwd^%"
        w words %x% %path% %cwd%
    """)[1::2] == [r"[FS0:\mine][FS0:]", r"[new][FS0:\mine][FS0:]"]


def test_a_passed_environment_lasts_for_the_command(execute, board):
    board.variables["hidden", VARIABLES] = persistent("stored")
    board.write("show.nsh", '@fs0:\\w words "%own%" "%given%" "%hidden%"\n@set -v made 1\n@set -v hidden changed')
    assert execute(r"""
        set -v own mine
        w execute fs0:\show given=a=b hidden=passed
        w words "%own%" "%given%" "%hidden%" "%made%" %cwd%
        w execute "fs0:\w words ^%own^%." -
        w execute "echo never" nameless
    """) == ["[][a=b][passed]", "executed: Success, 0", "[mine][][stored][][FS0:]", "[.]", "executed: Success, 0",
             "executed: Invalid Parameter, 8000000000000002"]


def test_a_reset_under_a_passed_environment_loses_nothing(board):
    board.add_image("Witness", "w.efi")
    stored = {(name, VARIABLES): persistent("stored") for name in ("other", "hidden")}
    board.variables.update(stored)
    board.script(r'w execute "fs0:\w shutdown" hidden=passed')
    assert stored.items() <= board.variables.load().items()


def test_a_nested_shell_keeps_its_directory_to_itself(board):
    board.add_image("Shell")
    board.write_all({"a/b/": "", "go.nsh": "@cd b\n@echo %cwd%"})
    run = board.script("cd a\nshell -noversion -nomap -nonest -_exit go\necho %cwd% %nonesting%")
    assert run.lines == [r"FS0:\a\b", r"FS0:\a False"]


@pytest.mark.parametrize("line", ["{} < lines", "{} <a narrow", "show | {}"])
def test_a_shell_reads_redirected_lines_and_leaves_at_their_end(board, line):
    board.add_image("Shell")
    text = "echo one\r\n\r\necho two"
    board.write_all({"lines": text.encode("utf-16"), "narrow": text, "show.nsh": "echo echo one\necho echo two"})
    run = board.script(line.format("shell -noversion -nomap -nostartup") + "\necho back")
    assert run.text.replace("FS0:\\> ", "").split()[-3:] == ["one", "two", "back"]


def test_shells_that_start_each_other_stop(board):
    board.add_image("Shell")
    board.write("again.nsh", "@shell -noversion -nomap -_exit again")
    assert board.script("again\necho alive").lines == [script_error("Out of Resources", 1), "alive"]


@pytest.mark.release
@pytest.mark.parametrize("scripts_per_shell", [1, 40, 100])
def test_scripts_and_shells_together_fit_the_promised_stack(board, scripts_per_shell):
    board.add_image("Shell")
    board.write_all({f"{number}.nsh": f"@{number + 1}" for number in range(1, scripts_per_shell)})
    board.write(f"{scripts_per_shell}.nsh", "@shell -noversion -nomap -_exit 1")
    board.prefix = ["env", "--ignore-environment", "prlimit", f"--stack={128 * 1024}"]
    assert board.script("@shell -noversion -nomap -_exit 1\necho alive").lines[-1] == "alive"
