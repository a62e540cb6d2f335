"""The shell's core: starting and ending, and how its cost and memory grow with a script's lines and a pipe."""
import json

from harness import BOARD, Row, in_turns, script_command, seconds, time_ratio_row

ECHO_LINE = "echo This is one of the many lines of a long script\n"


def growth(name, time_for, count):
    pairs = in_turns(lambda: time_for(10 * count), lambda: time_for(count))
    return time_ratio_row(f"shell: ten times the {name}", pairs, at_most=12)


def measure(folder):
    def script_time(script):
        return seconds(script_command(folder, f"@echo -off\nFS0:\n{script}"), runs=1)

    start = [BOARD, "--volume", folder, "--shell", "Shell.efi -noversion -nomap -_exit exit"]
    pairs = in_turns(start, ["bash", "-c", "true"], runs=30)
    yield time_ratio_row("shell: start to exit, against bash -c true", pairs, at_most=10)

    def lines_time(count):
        return script_time("set -v b 1\n" + "set -v a %b%\n" * count)

    def set_time(count):
        return script_time("set -v v0 0\n" + "".join(f"set -v v{number} %v{number - 1}%\n" for number in range(1, count)))

    def pipe_time(count):
        (folder / "source.nsh").write_text(f"echo {'x' * 100}\n" * count)
        return script_time("source | echo")

    yield growth("script lines", lines_time, 20_000)
    yield growth("set lines, each naming the variable before", set_time, 1_000)
    yield growth("pipe bytes", pipe_time, 10_000)

    (folder / "long.nsh").write_text("@echo -off\n" + ECHO_LINE * (10_000_000 // len(ECHO_LINE)))
    usage = folder / "usage"
    shell = "Shell.efi -noversion -nomap -_exit FS0:\\long.nsh"
    seconds([BOARD, "--volume", folder, "--usage", usage, "--shell", shell], runs=1)
    records = [json.loads(line) for line in usage.read_text().splitlines()]
    peak = next(record["peak_pool_bytes"] for record in records if record["image"] == "Shell")
    size = (folder / "long.nsh").stat().st_size
    yield Row("shell: pool for a 10 MB script of echo lines, against its bytes", peak / size, at_most=2.5)
