"""A command line's way: words, comments, aliases, variables, what the first word names, and pipes."""
from support.shell import ALIASES, VARIABLES, check_lines, not_recognized, persistent, script_error

BAD_PIPE = "Invalid use of pipe (|)."


def test_words_and_comments(board):
    check_lines(board, {
        '\t w words a "b c"d e^ f  \t': "[a][b cd][e f]",
        'w words "" ^^ ^" "a^"b" a\tb': '[][^]["][a"b][a\tb]',
        "w words a^": "[a]",
        "w words a # b": "[a]",
        "w words a ^# b ^^#": "[a][#][b][#]",
        'w words "a|b" a^|b "x > y" a>b >': "[a|b][a|b][x > y][a>b][>]",
        '"w" words quoted': "[quoted]",
        'echo "a # b"': script_error("Invalid Parameter", 1),
        'w words "open\necho next': script_error("Invalid Parameter", 1),
        '"echo open\necho next': [not_recognized(""), "next"],
    })


def test_variables(board):
    before = ["set -v early ^%late^%", "set -v late L", "set -v last ^%early^%", "set -v x 1", 'set -v ops "a | echo b"']
    check_lines(board, {
        "w words %x% %X% a%x%%x%b": "[1][a11b]",
        "w words %early% %last%.": "[L][.]",
        'w words "%unset%" %unset% a%no%%x%': "[][a1]",
        "w words 50% % a% %-%": "[50%][%][a%][%-%]",
        'w words "a%" b%': "[a%][b%]",
        "w words ^%x^% ^^%x%": "[%x%][^%x%]",
        "echo %ops%": "b",
        "%unset%": not_recognized(""),
    }, before)


def test_thousands_of_variables_are_found_and_keep_their_order(board):
    sets = "".join(f"set -v v{n} {n}\n" for n in range(3000))
    run = board.script(f"{sets}set -d v1500\nset -v v0 again\necho %v0% %v1499% %v1500% %v1501% %v2999%\nset")
    assert run.lines[0] == "again 1499 1501 2999"
    names = [line.split()[0] for line in run.lines[1:] if line.strip()]
    listed = [name for name in names if name.startswith("v") and name[1:].isdigit()]
    assert listed == [f"v{n}" for n in range(3000) if n != 1500]


def test_a_value_that_names_a_longer_one_is_not_cut(board):
    board.add_image("Witness", "w.efi")
    run = board.script(f"set -v a ^%b^%\nset -v b {'b' * 3000}\nw words d\\%a%%a%%a% end")
    assert run.lines == [f"[d\\{'b' * 9000}][end]"]


def test_a_value_that_the_store_refuses_leaves_the_old_one(board):
    board.variables["kept", VARIABLES] = persistent("old")
    huge = "x" * 900_000
    assert board.script(f"set kept {huge} > NUL\nset -v kept {huge} > NUL\necho %kept%").lines == ["old"]
    assert board.variables["kept", VARIABLES].attributes == 3


def test_a_line_that_explodes_is_refused(board):
    doubling = [f"set -v v{n} ^%v{n + 1}^%^%v{n + 1}^%" for n in range(40)]
    assert board.script("\n".join([*doubling, "echo %v0%"])).lines == [script_error("Bad Buffer Size", 43)]


def test_aliases(board):
    aliases = {"say": "echo %x%", "again": "say", "echo": "nosuch", "box": "w enclose", "boxed": "echo p | w enclose"}
    for alias, command in aliases.items():
        board.variables[alias, ALIASES] = persistent(command)
    check_lines(board, {
        "SAY more": "1 more",
        "again": not_recognized("say"),
        "echo say": "say",
        "say|box | box": "<<1/>/>",
        "boxed": "<p/>",
    }, before=["set -v x 1"])


def test_a_question_mark_option_asks_for_help(board):
    asked, spelled_out = (board.script(f"{line}\necho what?") for line in ("mkdir new -?", "help mkdir new -?"))
    assert asked.lines == spelled_out.lines and asked.lines[-1] == "what?"
    assert not board.path("new").exists()


def test_what_the_first_word_names(board):
    second = board.add_volume()
    second.write("efi/tools/both.nsh", "echo script")
    board.add_image("Witness", "both.efi")
    board.add_image("Witness", "program.txt")
    board.add_image("LifecycleDriver", "driver.efi")
    board.write_all({"echo.nsh": "set -v wrong 1", "junk.efi": "junk", "folder.nsh/": ""})
    check_lines(board, {
        "echo command": "command",
        "both": "script",
        "program.txt words runs": "[runs]",
        "folder\necho %lasterror%": [not_recognized("folder"), "0xE"],
        "fs1:\necho %cwd%\nFS0:": "FS1:",
        "fs7:\necho next": "'fs7:' is not a valid mapping.",
        "a:b:": not_recognized("a:b:"),
        "driver\necho %lasterror%": ["The image is not an application.", "0x3"],
    })
    assert board.script("junk\necho next").text.startswith("Script Error Status: ")


def test_lasterror(board):
    board.write("quiet.nsh", "echo")
    check_lines(board, {
        "w end 800000010000001A\necho %lasterror% %debuglasterror%": "0x1A 0x1A",
        "set -v a b\nFS0:\nquiet > NUL\necho %lasterror%": "0x1A",
        "mkdir > NUL\necho %lasterror%": "0x2",
        "mkdir d\necho %lasterror%": "0x0",
    })


def test_an_application_gets_its_path_and_the_line(board):
    line = r'w origin "b c" #'
    check_lines(board, {r'w origin "b c" ^# > out' + "\nw enclose < out": rf"<FS0:\w.EFI/{line}/{2 * len(line) + 2}/>"})


def test_pipes(board):
    board.write("piped.nsh", "echo a | w enclose\necho b > side.txt\necho c")
    board.write("filter.nsh", "w enclose | w enclose")
    check_lines(board, {
        "echo a | w enclose | w enclose": "<<a/>/>",
        "echo ab | w bytes": "FFFE610062000D000A00",
        "echo ab |a w bytes": "61620D0A",
        "set -v y 1 | w bytes": "",
        'w words "a|b" ^| | w enclose': "<[a|b][|]/>",
        "w words ^%x^% | w enclose": "<[%x%]/>",
        "piped | w enclose": "<<a/>/c/>",
        "echo a | filter": "<<a/>/>",
        "mkdir ran | nosuch | echo\necho next": not_recognized("nosuch"),
        "echo a | nosuch\necho next": [not_recognized("nosuch"), "next"],
        "mkdir ran |a": BAD_PIPE,
        "| echo": not_recognized(""),
        'echo "a | echo b': [script_error("Invalid Parameter", 1), BAD_PIPE],
    }, before=["set -v x 1"])
    assert board.read_text("side.txt") == "b\n"
    assert not board.path("ran").exists()
