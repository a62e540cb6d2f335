"""The script runner: reading, arguments, echo, exits and nesting."""
import pytest
from support.shell import CANNOT_REDIRECT, check_lines, script_error


def test_lines_are_shown_until_echo_is_off(board):
    board.write("off.nsh", "@echo -off\necho quiet")
    run = board.script("""
        echo %0 # remark
        # remark

        FS0:
          :label
        ^:label
        @echo hidden
        \t@echo indented
        off
        echo still quiet
    """, verbatim=True)
    assert run.lines == [r"Shell> echo FS0:\run.nsh", r"FS0:\run.nsh", "Shell> FS0:", "hidden", "indented",
                         r"FS0:\> off", "quiet", "still quiet"]


def test_echo_comes_back_after_the_outermost_script(board):
    board.write("off.nsh", "@echo -off")
    assert "Echo is on." in board.type("fs0:\\off\necho\n")


@pytest.mark.parametrize("encoding, word", [("latin-1", "é"), ("utf-16", "Ω")])
def test_encodings_and_line_numbers(board, encoding, word):
    board.write("s.nsh", f"# one\r\n\necho {word}\r\r\necho a > fs9:x\necho never".encode(encoding))
    assert board.script("s").lines == [word, CANNOT_REDIRECT, script_error("Not Found", 4)]


def test_arguments(board):
    board.write_all({"all.nsh": "w words %0 %1 %2 %9 %10", "caret.nsh": "w words ^%1"})
    check_lines(board, {
        '"all" "a b"': "[all][a b][][][a b0]",
        "all 1 2 3 4 5 6 7 8 9 10 11": "[all][1][2][9][10]",
        f"caret {'x' * 9000}": f"[{'x' * 9000}]",
    })


def test_an_argument_is_not_searched_for_arguments(board):
    board.write("one.nsh", "@echo %1")
    assert "a%20b" in board.type("fs0:\\one a%20b\n").lines


def test_a_line_runs_anew_each_time_with_the_variables_and_aliases_of_that_moment(board):
    # Each turn runs the same lines, whose words, command and loop variables change; the goto leaves an if block.
    run = board.script("""
        set -v w "a b"
        set -v c echo
        for %k in 1 2
          echo %w% [%k]
          %c% via variable %k
          set -v w %k%k
          set -v c set
        endfor
        %c% -v z 2
        echo z=%z%
        alias -v zz echo
        zz first
        alias -d zz
        alias -v zz "echo second"
        zz 3
        for %i run (1 3)
          if %i == 2 then
            goto inside
          endif
          echo turn %i
          :inside
          echo after %i
        endfor
        for %j run (1 2)
          for %m in %j x
            echo for %j %m
          endfor
        endfor
        echo %j j
        set -v b "b | echo c"
        echo pipe %b%
        echo -on
        for %j run (1 2)
          echo shown %j
        endfor
    """)
    assert run.lines == [
        "a b [1]", "via variable 1", "11 [2]", "set: Too many arguments.", "z=2", "first", "second 3",
        "turn 1", "after 1", "after 2", "turn 3", "after 3", "for 1 1", "for 1 x", "for 2 2", "for 2 x", "%j j", "c",
        *[line for turn in (1, 2) for line in (r"FS0:\> for %j run (1 2)", r"FS0:\>   echo shown %j", f"shown {turn}",
                                               r"FS0:\> endfor")],
        r"FS0:\> for %j run (1 2)"]


def test_a_goto_into_an_if_and_out_of_a_loop_that_keeps_its_variable(board):
    # The second loop's for line has not begun, so the first loop's variable, still set, stands in its words.
    run = board.script("""
        goto into
        if 1 == 2 then
          :into
          echo into an if
        endif
        for %n run (1 3)
          echo n %n
          if %n == 2 then
            goto away
          endif
        endfor
        :away
        echo away %n
        for %n run (1 2)
          echo never
        endfor
    """)
    assert run.lines == ["into an if", "n 1", "n 2", "away 2", "The script's Indexvar '2' is incorrect",
                         "Script Error Status: Aborted (line number 16)"]


def test_exit_ends_a_script_or_all_of_them(board):
    board.write_all({"b.nsh": "exit /b 0x100000003\necho never", "all.nsh": "exit 4\necho never", "x.nsh": "echo x\necho y"})
    board.write("piped.nsh", "exit /b 2 | x\necho never")
    run = board.script("b\necho %lasterror%\npiped\necho %lasterror%\nall\necho never", status=4)
    assert run.lines == ["0x3", "x", "y", "0x2"]


def test_a_script_that_calls_itself_is_given_up(board):
    board.write("again.nsh", "@again\n@again")
    run = board.type("fs0:\\again\necho alive\n")
    assert run.lines[1:4] == [script_error("Out of Resources", 1), "Shell> echo alive", "alive"]


def test_ctrl_c_ends_a_script(board):
    board.add_image("Probe")
    board.write("wait.nsh", "@fs0:\\probe wait\n@echo never")
    screen = board.terminal()
    screen.press("fs0:\\wait\n")
    screen.press("\x03")
    screen.press("q")
    screen.wait_for_prompt()
    assert "ready" in screen and "never" not in screen


def test_ctrl_c_at_the_prompt_is_not_held_against_the_next_line(board):
    board.write("both.nsh", "@echo one\n@echo two")
    assert board.type("\x03fs0:\\both\n").lines[1:3] == ["one", "two"]


def test_a_set_line_of_plain_words_does_as_the_whole_way_does(board):
    # A line behind "@" takes the whole way; the same line without it may skip the parse of its words.
    lines = ["set -v a %x", "set a %x", "SET -V a %x", "set -v  a  %x ", "set -v a %x more", "set -v %x", "set -v -v %x",
             "set -v a\t%x", "set -v a ^%x", "set -v lasterror %x", "set -v %x b", "set -v a %two%", "set -v a %end%",
             "set -v a %pipe%"]

    def loop(prefix):
        body = [step for line in lines for step in ("set -v a old", prefix + line, "set a", "echo %lasterror%")]
        return ["for %x in val -d /x -V", *body, "endfor"]

    setup = ['set -v two "b  c"', 'set -v end "b "', 'set -v pipe "x|echo p"']
    plain, whole = (board.script("\n".join([*setup, *loop(prefix)])).lines for prefix in ("", "@"))
    assert plain == whole and plain.count("       a = val") == 4
