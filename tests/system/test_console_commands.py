"""map, load, reset, the clock, alias, help, cls, pause and getmtc."""
import re

from support.shell import check_lines


def test_map(board):
    board.add_volume()
    board.add_disk(bytes(4096))

    def shown(line):
        return re.findall(r"(?m)^ *(\w+:) Alias\(s\):(.*)$", board.script(line).text)

    table = shown("map")
    assert [name for name, _ in table[:2]] == ["FS0:", "FS1:"] and all(name.startswith("BLK") for name, _ in table[2:])
    consistent, block = table[0][1].split(";")
    assert shown("map -c")[0] == (consistent, f"FS0:;{block}")
    assert shown("map fs*") == shown("map -t hd,cd") == shown("map -r")[:2] == table[:2]
    assert shown("map boot fs0:") == [("FS0:", f"{table[0][1]};boot:")]
    assert shown("map -d fs1:\nmap fs*") == table[:1]
    assert shown("map fs0 fs0:") == table[:1]

    details = board.script("map -v").text
    number = re.search(r"Handle: +\[(\w+)\]\n +Media Type: +HardDisk\n +Removable: +No\n +Current Dir: FS0:", details)[1]
    assert shown(f"map again 0x{number}")[0][1].endswith("again:")
    assert board.script("map -sfo | parse Mappings 2").lines[:2] == ["FS0:", "FS1:"]
    assert board.script("map -d fs1\nmap a-b fs0:\nmap -t HD\nmap -d fs1: -v").lines == [
        "map: Cannot find mapped device - 'fs1'", "map: Invalid argument - 'a-b'", "map: Invalid argument - 'HD'",
        "map: Parameters conflict."]


def test_load_reports_any_failure(board):
    board.add_image("Probe")
    board.add_image("Treeplant")
    board.write("notes.txt", "text")
    run = board.script("load notes.txt Probe.efi -nc Treeplant.efi\necho %lasterror%\nload nosuch\necho %lasterror%")
    assert run.lines[:2] == ["Image 'FS0:\\notes.txt' is not an image.", "Image 'FS0:\\Probe.efi' is not a driver."]
    assert re.fullmatch(r"Image 'FS0:\\Treeplant.efi' loaded at [0-9A-F]+ - Success", run.lines[2])
    assert run.lines[3:] == ["0x7", "load: File not found - 'nosuch'", "0xE"]


def test_reset(board):
    run = board.script("""
        if x%again% == x then
          set again 1
          reset -w -c
          reset -w
        endif
        reset -s bye
        echo survived
    """)
    assert run.lines == ["reset: Too many arguments.", "Reset with bye (8 bytes)"]


def test_the_clock(board):
    steps = {
        "date 1/2/98\ndate": "01/02/1998",
        "date 1/2/97\ndate": "01/02/2097",
        "date 257/1/2024": "date: Invalid argument - '257/1/2024'",
        "date 2/30/2024": "date: Invalid argument - '2/30/2024'",
        "date 1//2024": "date: Invalid argument - '1//2024'",
        "time 10:30 -tz 60\ntime": "10:30:00 (UTC+01:00)",
        "time 10:30 -tz _LOC -d 3\ntime -d": "10:30:00 (LOCAL) DST: Affected and Adjusted",
        "time -tz 65596": "time: Bad value - '65596' for flag - '-tz'",
        "time -d 2": "time: Bad value - '2' for flag - '-d'",
        "time 266:00": "time: Invalid argument - '266:00'",
        "timezone -s -04:30\ntimezone -f": "UTC-04:30, Caracas",
        "timezone -s 05:45\ntimezone": "UTC+05:45",
        "timezone -s 05:15": "timezone: Invalid argument - '05:15'",
        "time -tz -100\ntimezone": "UTC-01:40",
    }
    lines = [re.sub(r"^10:30:\d\d", "10:30:00", line) for line in board.script("\n".join(steps)).lines]
    assert dict(zip(steps, lines)) == steps
    assert len(board.script("timezone -l").lines) == 36


def test_parse_selects_and_unescapes(board):
    board.write("out.txt", 'ShellCommand,"a"\nRow,"1"\nShellCommand,"b"\nRow,"x^"y^^","p, q"\nOther,"o"\nRows,"2","3"\n')
    check_lines(board, {
        "parse out.txt Row 2": "1",
        "parse out.txt Row 2 -s 2": ['x"y^', "2"],
        "parse out.txt Row 3 -s 2 -i 1": "p, q",
        "parse Row 1 -s 2 <a out.txt": ["Row", "Rows"],
        "parse out.txt Row 3": "parse: Missing argument for flag - 'Column Index'",
        "parse out.txt Row 4": [],
        "parse out.txt Row 2 -s 3": [],
        "parse out.txt Row": "parse: Too few arguments.",
        "parse cases Row 2": "parse: 'cases' is not a file.",
        "date 3/15/2027\ndate -sfo | parse Date 2": "15",
        "date -sfo > date.txt\nparse date.txt Date 4 >v year\necho [%year%]": "[2027]",
    })


def test_alias(board):
    run = board.script("""
        alias -v hi "echo hello"
        alias kept echo
        hi there
        alias HI ver
        alias dir ver
        alias again dir
        alias again hi
        alias -d nosuch
        alias
    """)
    assert run.lines[:5] == ["hello there", *["alias: Access denied."] * 4]
    assert {"*         hi:echo hello", "        kept:echo", "         dir:ls"} <= set(run.lines)
    assert board.script("alias hi\nalias -d kept\nalias kept").lines == [
        "alias: Invalid argument - 'hi'", "alias: Invalid argument - 'kept'"]


def test_every_command_has_a_whole_help_page(board):
    listing = board.script("help").lines
    names = [line.split()[0] for line in listing[:-2]]
    assert names == sorted(names) and {"ls", "setfdt"} <= set(names) and listing[-1].startswith("Help usage:help")
    assert all(line[14:16] == "- " for line in listing[:-2])

    names.remove("dumpfdt")  # Its page is a synopsis and no more.
    sections = ("NAME", "SYNOPSIS", "OPTIONS", "DESCRIPTION", "EXAMPLES")
    asked = [(name, section) for name in names for section in sections]
    answers = board.script("".join(f"help {name} -section {section}\necho =====\n" for name, section in asked)).text
    texts = dict(zip(asked, answers.split("=====\n")[:-1], strict=True))
    missing = {key for key, text in texts.items() if not text.strip() or text.startswith(("No help", "The help data"))}
    takes_nothing = {(name, "OPTIONS") for name in names if texts[name, "SYNOPSIS"].strip().lower() == name}
    assert missing - takes_nothing == set()
    assert [name for name in names if name not in texts[name, "EXAMPLES"].lower()] == []


def test_help_selects_sections(board):
    usage, page, verbose, asked = (board.script(line).text for line in ("help dir -usage", "help ls", "help ls -v", "ls -?"))
    assert page.startswith(usage.rstrip()) and "EXAMPLES" in page and "EXAMPLES" not in usage and asked == page
    assert "RETURN VALUES" in verbose and "RETURN VALUES" not in page
    assert "<newline>" in board.script("help SPECIAL")
    assert board.script("help nosuch\necho %lasterror%").lines == ["No help could be found for command 'nosuch'.", "0xE"]


def test_cls_pause_and_getmtc(board):
    board.write("wait.nsh", "@echo -off\npause\necho first\npause -q\necho second")
    screen = board.terminal()
    screen.command("cls 1")
    assert screen.cursor[1] == 0 and screen.colors((40, 10))[1] == "blue"
    screen.press("wait\r", " ", "q")
    assert "Enter 'q' to quit" in screen and "first" in screen and "second" not in screen
    screen.press("getmtc\r", "getmtc\r")
    first, second = (int(count, 16) for count in re.findall(r"(?m)^[0-9A-F]{16}$", screen.text))
    assert second > first
