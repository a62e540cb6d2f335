"""if, for, goto, shift and stall."""
import pytest

CONDITIONS = {
    "1 == 1": True, "not 1 eq 1": False, "-1 lt 2": True, "-1 ult 2": False, "10 gt 9": True, "/s 10 gt 9": False,
    "2 ge 2 and 2 le 2 and 2 uge 1 and 1 ule 2 and 3 ugt 2": True,
    "abc == ABC": True, "Hello == hello": False, "/s /i Hello ne hello": False, '"" == ""': True, '"" == 0': False,
    "efierror(8) == 0x8000000000000008": True, "0xC000000000000001 == oemerror(1)": True,
    "isint(0x1f)": True, "isint(x)": False, "exist a.*": True, "exists(b.txt)": False, "not exist b.txt": True,
    "available(a.txt)": True, "profile(nosuch)": False,
    "notes == notes": True, "existing ne profile1": True, "profile == profile": True,
    "1 == 2 and x y z or 1 == 1": True, "1 == 1 or x y z and 1 == 2": False,
}


@pytest.mark.both_boards
def test_conditions(board):
    board.write("a.txt")
    run = board.script("".join(f"if {text} then\necho True\nelse\necho False\nendif\n" for text in CONDITIONS))
    assert dict(zip(CONDITIONS, run.lines)) == {text: str(holds) for text, holds in CONDITIONS.items()}


def test_blocks_nest(board):
    run = board.script("""
        for %a run (1 3)
          @if %a ne 2 then
            for %b in x "y z"
              if %a == 1 then
                echo first %b
              else
                echo last %b
              endif
            @endfor
          else
            echo middle
          @endif
        endfor
        echo %a
    """)
    assert run.lines == ["first x", "first y z", "middle", "last x", "last y z", "%a"]


def test_sets_and_ranges(board):
    board.write_all({"a.log": "", "b.log": ""})
    loops = {"run (3 1)": "3 2 1", "run ( 1 10 3)": "1 4 7 10", "run (5 5 )": "5", "run (1 5 -1)": "",
             "run (-1 0x1)": "-1 0 1", "in *.log *.no": r"*.no FS0:\a.log FS0:\b.log"}
    for loop, items in loops.items():
        lines = board.script(f"for %i {loop}\necho %i\nendfor").lines
        assert (sorted(lines) if "*" in loop else lines) == items.split()


def test_an_item_is_not_run_as_part_of_its_for_line(board):
    board.write("keep.txt", "precious")
    run = board.script('for %a in "x > keep.txt" "a | b" last\necho "%a"\nendfor')
    assert run.lines == ["x > keep.txt", "a | b", "last"] and board.read("keep.txt") == b"precious"


def test_a_loop_left_by_goto_keeps_its_state_and_flow_keeps_lasterror(board):
    run = board.script("""
        help nosuch > NUL
        :top
        for %a run (1 3)
          if %a == 2 and x%left% == x then
            goto out
          endif
          echo in %a
        endfor
        echo %lasterror%
        exit /b
        :out
        set -v left 1
        stall 1
        echo out %a
        goto top
    """)
    assert run.lines == ["in 1", "out 2", "in 2", "in 3", "0xE"]


def test_goto_and_shift(board):
    board.write("each.nsh", """
        for %n in once
          :Again
          echo %1
          shift
          if not x%1 == x then
            goto again
          endif
          goto out
        endfor
        echo skipped
        :out
        shift
    """)
    run = board.script('each 1 2 "3 4" 5 6 7 8 9 10 11 12')
    assert run.lines == ["1", "2", "3 4", *map(str, range(5, 13)), "shift: Too few arguments"]


@pytest.mark.parametrize("script, message", [
    ("if a == b then", "No matching 'EndIf' for 'If' statement found."),
    ("if a == b\nendif", "No matching 'Then' for 'If' statement found."),
    ("if a == b then c\nendif", "if: Then cannot be followed by anything"),
    ("if a is b then\nendif", "Binary operator not found first in 'is'"),
    ("if a == b c then\nendif", "Syntax after b"),
    ("if isint(1 then\nendif", "Syntax after analyzing isint"),
    ("if not then\nendif", "Syntax after analyzing then"),
    ("else", "No matching 'If' for 'Else' statement found."),
    ("endif", "No matching 'If' for 'EndIf' statement found."),
    ("endfor", "No matching 'For' for 'EndFor' statement found."),
    ("for %a in x y\nendfor x", "endfor: Too many arguments"),
    ("for %a in x", "No matching 'EndFor' for 'For' statement found."),
    ("for %ab in x\nendfor", "The script's Indexvar '%ab' is incorrect"),
    ("for %a of x\nendfor", "The argument 'of' is incorrect."),
    *((f"for %a run {text}\nendfor", f"The argument '{text}' is incorrect.")
      for text in ("(1 5 0)", "(1x 5)", "(1 1234567)", "(1 5 2 )", "1 5", "(1)")),
    ("goto in\nfor %a in x\n:in\nendfor", "No matching ':in' for 'Goto' statement found."),
    ("goto hidden\n@:hidden", "No matching ':hidden' for 'Goto' statement found."),
])
def test_a_mistake_ends_the_script(board, script, message):
    run = board.script(f"{script}\necho survived")
    assert run.lines[0].startswith(message) and "survived" not in run


def test_outside_a_script(board):
    run = board.type("goto x\nif a == a then\nstall 1000\nstall x1\nexit\n")
    assert "The command 'Goto' is incorrect outside of a script" in run and "The command 'if' is" in run
    assert run.text.count("stall: ") == 1 and "stall: Invalid argument - 'x1'" in run


@pytest.mark.release
def test_a_lack_of_memory_never_takes_the_wrong_branch(board):
    def allocations(script):
        board.script(script)
        return sum(image["allocations"] for image in board.usage)

    board.write("a.txt")
    script = "for %f in a.*\nif not exist %f or not available(a.txt) then\necho wrong\nendif\nendfor"
    last = allocations(script)
    for nth in range(allocations("") - 50, last + 1):
        assert "wrong" not in board.script(script, options=["--fail-alloc", nth], status=None).lines, nth
