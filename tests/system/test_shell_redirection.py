"""Redirection to and from files and variables."""
from support.shell import CANNOT_REDIRECT, VARIABLES, check_lines, persistent, script_error

REFUSED = [CANNOT_REDIRECT, script_error("Invalid Parameter", 1)]


def wide(text):
    return text.replace("\n", "\r\n").encode("utf-16")


def test_output_to_files(board):
    board.write_all({"replaced": "a much longer old text", "empty": "", "NULL.txt": wide("old\n"), "nul": "kept"})
    run = board.script(r"""
        echo a > replaced dropped words
        echo a 1> wide
        echo b >> wide
        echo c 1>> wide
        echo a >a narrow
        echo b >>a narrow
        echo c 1>>a narrow
        echo a >> empty
        echo a 1>a "new\two words"
        echo new >> NULL.txt
        echo lost > NUL
    """)
    assert run.text == ""
    assert {name: board.read(name) for name in board.listing() if name not in ("run.nsh", "new/")} == {
        "replaced": wide("a\n"), "wide": wide("a\nb\nc\n"), "narrow": b"a\r\nb\r\nc\r\n", "empty": wide("a\n"),
        "new/two words": b"a\r\n", "NULL.txt": wide("old\nnew\n"), "nul": b"kept",
    }


def test_the_system_table_s_consoles_follow(board):
    board.write_all({"wide": wide("wide"), "narrow": "narrow"})
    check_lines(board, {
        "w write > out 2>a err": [],
        "w write 2> err2": ["out", "conout"],
        "w write 2>> err2 > NUL": [],
        "w write": ["out", "err", "conout", "conerr"],
        "w keys < wide": "wide",
        "w keys <a narrow": "narrow",
        "w enclose <a narrow": "<narrow>",
    })
    assert board.read("out") == wide("out\nconout\n")
    assert board.read("err") == b"err\r\nconerr\r\n"
    assert board.read("err2") == wide("err\nconerr\n" * 2)


def test_variables_as_streams(board):
    check_lines(board, {
        "echo new >v x\necho %x%.": "new.",
        "echo a 1>v ^%y^%\necho b >>v y\necho c 1>>v y\necho %y%": "abc",
        "w write >v o 2>v e\nw write 2>>v e > NUL\nw enclose <v e": "<err/conerrerr/conerr>",
        "w enclose <v x": "<new>",
    }, before=["set -v x old"])


def test_refusals_change_nothing(board):
    files = {"wide": wide("w"), "narrow": b"n", "locked": wide("k")}
    board.write_all({**files, "folder/": ""})
    board.variables["kept", VARIABLES] = persistent("value")
    repeated = ["Redundant redirection specified.", script_error("Not Found", 1)]
    check_lines(board, {
        "echo a > wide > narrow": repeated,
        "echo a > wide >> narrow": REFUSED,
        "echo a > wide >v x": REFUSED,
        "echo a >>v x >v y": REFUSED,
        "echo a > wide 2> WIDE": REFUSED,
        r"echo a < wide > FS0:\folder\..\wide": REFUSED,
        "echo a >v x 2>v X": REFUSED,
        "echo a 2> wide >> narrow": REFUSED,
        "echo a >>a wide": REFUSED,
        # A read-only file is refused for what it is only once every target has been looked at.
        "echo a >> locked": [CANNOT_REDIRECT, script_error("Access Denied", 1)],
        "echo a >>a locked": REFUSED,
        "echo a 2>> folder >> locked": REFUSED,
        "echo a >> folder": REFUSED,
        r"echo a >> missing\deeper\x": [CANNOT_REDIRECT, script_error("Not Found", 1)],
        "echo a > folder": REFUSED,
        "echo a < folder": REFUSED,
        'echo a > ""': REFUSED,
        "echo a > 2> wide": REFUSED,
        "echo a > >vx": REFUSED,
        "echo a >v kept": REFUSED,
        "echo a >v cwd": REFUSED,
        "echo a <v unset": REFUSED,
        "echo connect -r > wide": REFUSED,
        "echo a > wide | echo b": [*REFUSED, "Invalid use of pipe (|)."],
        "echo a | echo b < wide": [*REFUSED, "Invalid use of pipe (|)."],
        "echo a < missing > wide": [CANNOT_REDIRECT, script_error("Not Found", 1)],
        r"echo a 2> wide > fs9:\x": [CANNOT_REDIRECT, script_error("Not Found", 1)],
        r"echo a 2>v e > fs9:\x": [CANNOT_REDIRECT, script_error("Not Found", 1)],
        r"echo a >v e 2> fs9:\x": [CANNOT_REDIRECT, script_error("Not Found", 1)],
        'echo "a > wide': script_error("Invalid Parameter", 1),
        "echo %kept% %cwd% %e%": "value FS0: old",
    }, before=["set -v e old", "attrib +r locked"])
    assert {name: board.read(name) for name in files} == files
    assert board.path("folder").is_dir()


def test_a_failure_at_the_prompt(board):
    run = board.type("echo a > fs9:\\x\necho on\n")
    assert run.lines[1:5] == [CANNOT_REDIRECT, "Command Error Status: Not Found", "Shell> echo on", "on"]


def test_a_script_with_redirection_and_a_pipe(machine):
    machine.add_image("Witness", "w.efi")
    machine.write("sub/inner.nsh", "echo %1 >>a narrow.txt\r\nexit /b 5")
    machine.write("wide.txt", "a much longer old text")
    run = machine.script(r"""
        set -v word "two words"
        echo %word% > wide.txt
        echo more >> wide.txt
        w enclose < wide.txt | w enclose >a narrow.txt
        sub\inner last
        w execute "exit 6" > nested.txt
        echo %lasterror% %cwd%
        exit 9
    """, status=9)
    assert run.lines[-1] == "0x0 FS0:"
    assert machine.read("wide.txt") == wide("two words\nmore\n")
    assert machine.read("narrow.txt") == b"<<two words/more/>/>\r\nlast\r\n"
    assert machine.read_text("nested.txt").endswith("executed: Success, 6\n")
