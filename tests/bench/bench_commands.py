"""The script and file commands: loops against two shells, a copy against dd, type against iconv, ls against ls -l, and
how the cost grows with the files.

Each workload of a peer is measured at a size and at ten times that size, with the same goal.
"""
import os
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

from harness import Row, in_turns, script_command, seconds, time_ratio_row

BASH_LOOP = "for ((i = 1; i <= 100000; i++)); do if [ $i -ne 0 ]; then a=$i; fi; done"
DASH_LOOP = "i=1; while [ $i -le 100000 ]; do if [ $i -ne 0 ]; then a=$i; fi; i=$((i + 1)); done"
LINE = b"The quick brown fox jumps over the lazy dog, and then it runs on through the wood.\r\n"
MB = 1_000_000
UNLINKERS = 8


def write_lines(path, size):
    """As many whole LINEs as `size` bytes hold, written a block of lines at a time."""
    count, block = size // len(LINE), 100_000
    with open(path, "wb") as text:
        for _ in range(count // block):
            text.write(LINE * block)
        text.write(LINE * (count % block))


def add_files(directory, first, end):
    """The files first.txt up to but not including end.txt, each holding an x."""
    directory.mkdir(exist_ok=True)
    place = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for number in range(first, end):
            file = os.open(f"{number}.txt", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666, dir_fd=place)
            os.write(file, b"x")
            os.close(file)
    finally:
        os.close(place)


def remove_files(directory, end):
    """Takes away the files of add_files(directory, 0, end), and the folder. On a disk that learns of each freed block at
    once, every unlink waits for the disk, so several threads unlink at a time."""
    def remove(first):
        for number in range(first, end, UNLINKERS):
            os.unlink(directory / f"{number}.txt")

    with ThreadPoolExecutor(UNLINKERS) as unlinkers:
        list(unlinkers.map(remove, range(UNLINKERS)))
    directory.rmdir()


def peak_memory(command):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.wait4(process.pid, 0)[2].ru_maxrss


# How each shell writes the counter's pieces.
SYNTAX = {
    "ours": {"if": "if %{name}% == {value} then", "set": "set -v {name} {value}", "else": "else", "end": "endif",
             "leave": "goto done"},
    "dash": {"if": 'if [ "${name}" = {value} ]; then', "set": "{name}={value}", "else": "else", "end": "fi",
             "leave": "break"},
}


def counter(digits, shell):
    """A loop of 10 ** digits turns that counts in decimal digits, each raised by a chain of if/else pairs: made with goto
    in our script, and with while and break in dash. Both take the same branches."""
    syntax = SYNTAX[shell]

    def raised(digit):
        name = f"d{digit}"
        carry = raised(digit + 1) if digit < digits else [syntax["leave"]]
        lines = []
        for value in range(9, -1, -1):
            if value < 9:
                lines.append(syntax["else"])
            lines.append(syntax["if"].format(name=name, value=value))
            lines += [syntax["set"].format(name=name, value=0), *carry] if value == 9 else [
                syntax["set"].format(name=name, value=value + 1)]
        return lines + [syntax["end"]] * 10

    start = [syntax["set"].format(name=f"d{digit}", value=0) for digit in range(1, digits + 1)]
    if shell == "ours":
        return "\n".join([*start, ":turn", *raised(1), "goto turn", ":done"])
    return "\n".join([*start, "while true; do", *raised(1), "done"])


def measure(folder):
    def command(script):
        return script_command(folder, f"@echo -off\nFS0:\n{script}")

    def loop(turns):
        return command(f"for %i run (1 {turns})\nif %i ne 0 then\nset -v a %i\nendif\nendfor")

    def dash(script):
        return ["dash", "-c", script]

    yield time_ratio_row("script: 100,000 turns, against bash", in_turns(loop(100_000), ["bash", "-c", BASH_LOOP]), at_most=1)
    yield time_ratio_row("script: 100,000 turns, against dash", in_turns(loop(100_000), dash(DASH_LOOP)), at_most=1.2)
    yield Row("script: memory for ten times the turns", peak_memory(loop(500_000)) / peak_memory(loop(50_000)), at_most=1.05)

    for digits in (5, 6):
        pairs = in_turns(command(counter(digits, "ours")), dash(counter(digits, "dash")), runs=5 if digits == 5 else 3)
        yield time_ratio_row(f"script: goto loop with if/else chains, {10 ** digits:,} turns, against dash", pairs, at_most=1.2)

    for outer in (1_000, 10_000):
        ours = command(f"for %i run (1 {outer})\nfor %j run (1 1000)\nset -v a %j\nendfor\nendfor")
        # dash's for walks a list, which seq makes.
        theirs = dash(f"inner=$(seq 1000); for i in $(seq {outer}); do for j in $inner; do a=$j; done; done")
        # A pair of the shorter takes a third of a second, which a stall of the host's as short moves far: it takes
        # more pairs for a median that one such stall can't move.
        pairs = in_turns(ours, theirs, runs=9 if outer == 1_000 else 3)
        yield time_ratio_row(f"script: nested for, {outer * 1000:,} inner turns, against dash", pairs, at_most=1.5)

    for times in (100_000, 1_000_000):
        fresh = {"prepare": lambda: (folder / "appended").unlink(missing_ok=True)}
        # A run loop counts to 999,999 at most.
        rounds = times // 100_000
        ours = command(f"for %r run (1 {rounds})\nfor %i run (1 100000)\necho This is line %i >> appended\nendfor\nendfor")
        theirs = dash(f"r=1; while [ $r -le {rounds} ]; do i=1; while [ $i -le 100000 ]; do "
                      f"echo This is line $i >> {folder}/appended; i=$((i + 1)); done; r=$((r + 1)); done")
        pairs = in_turns(lambda: seconds(ours, runs=1, **fresh), lambda: seconds(theirs, runs=1, **fresh),
                         runs=5 if times == 100_000 else 3)
        yield time_ratio_row(f"script: echo >> file, {times:,} times, against dash", pairs,
                             at_most=1.25 if times == 100_000 else 1.5)

    # The goal holds at 10,000 turns; ten times as many show how the cost grows with the string.
    for turns, goal in ((10_000, 2), (100_000, None)):
        ours = command(f"set -v s x\nfor %i run (1 {turns})\nset -v s %s%x\nendfor")
        theirs = dash(f's=x; i=1; while [ $i -le {turns} ]; do s="${{s}}x"; i=$((i + 1)); done')
        pairs = in_turns(ours, theirs, runs=5 if turns == 10_000 else 3)
        yield time_ratio_row(f"script: a string grown in a variable, {turns:,} turns, against dash", pairs, at_most=goal)

    for size in (100 * MB, 1000 * MB):
        write_lines(folder / "text", size)
        iconv = ["iconv", "-f", "latin1", "-t", "UTF-16LE", folder / "text"]
        pairs = in_turns(command("type text > NUL"), iconv, runs=5 if size == 100 * MB else 3)
        yield time_ratio_row(f"type: {size // MB:,} MB to NUL, against iconv -f latin1 -t UTF-16LE", pairs, at_most=1.2)
    (folder / "text").unlink()

    (folder / "big").write_bytes(os.urandom(1 << 20) * 256)
    fresh = {"prepare": lambda: (folder / "copy").unlink(missing_ok=True)}
    dd = ["dd", f"if={folder}/big", f"of={folder}/copy", "bs=4096", "status=none"]
    pairs = in_turns(lambda: seconds(command("cp big copy"), runs=1, **fresh), lambda: seconds(dd, runs=1, **fresh))
    yield time_ratio_row("cp: 256 MiB, against dd bs=4096", pairs, at_most=1.5)
    for name in ("big", "copy"):
        (folder / name).unlink()

    # The larger set of files is the smaller one and more.
    many, made = folder / "many", 0
    for count in (100_000, 1_000_000):
        add_files(many, made, count)
        made = count
        pairs = in_turns(command("ls many"), ["ls", "-l", many], runs=5 if count == 100_000 else 3)
        yield time_ratio_row(f"ls: {count:,} files, against ls -l", pairs, at_most=1.3)
    remove_files(many, made)

    # Each count has a volume of its own, where a run finds `many` holding its files and an empty `to`. Only what the
    # run before changed is made again: `to` always, and `many` after rm.
    volumes = {count: folder / f"files{count}" for count in (10_000, 1_000)}
    for count, volume in volumes.items():
        volume.mkdir()
        add_files(volume / "many", 0, count)
    emptied = set()

    def time_over(count, script):
        volume = volumes[count]

        def prepare():
            shutil.rmtree(volume / "to", ignore_errors=True)
            (volume / "to").mkdir()
            if volume in emptied:
                shutil.rmtree(volume / "many", ignore_errors=True)
                add_files(volume / "many", 0, count)
                emptied.discard(volume)

        took = seconds(script_command(volume, f"@echo -off\nFS0:\n{script}"), runs=1, prepare=prepare)
        if script.startswith("rm"):
            emptied.add(volume)
        return took

    for script in ("ls many", "cp -r many to", "rm -q many", "for %f in many\\*.txt\nendfor"):
        pairs = in_turns(lambda: time_over(10_000, script), lambda: time_over(1_000, script), runs=3)
        yield time_ratio_row(f"{script.splitlines()[0]}: ten times the files", pairs, at_most=12)
