"""The shell's core: starting and ending, and how the cost grows with a script's lines and a pipe's bytes."""
from harness import BOARD, Row, script_command, seconds


def growth(name, time_for, count):
    return Row(f"shell: ten times the {name}", time_for(10 * count) / time_for(count), at_most=12)


def measure(folder):
    def script_time(script):
        return seconds(script_command(folder, f"@echo -off\nFS0:\n{script}"))

    start = seconds([BOARD, "--volume", folder, "--shell", "Shell.efi -noversion -nomap -_exit exit"], runs=30)
    yield Row("shell: start to exit, against bash -c true", start / seconds(["bash", "-c", "true"], runs=30), at_most=10)

    def lines_time(count):
        return script_time("set -v b 1\n" + "set -v a %b%\n" * count)

    def pipe_time(count):
        (folder / "source.nsh").write_text(f"echo {'x' * 100}\n" * count)
        return script_time("source | echo")

    yield growth("script lines", lines_time, 20_000)
    yield growth("pipe bytes", pipe_time, 10_000)
