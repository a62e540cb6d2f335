"""Runs the benchmarks and prints their table.

A benchmark is a file bench_<subject>.py with a generator `measure(folder)`, which gets an empty folder and yields a Row
for each figure. Times are only ever compared with a peer's, taken in the same run.
"""
import importlib
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build/release"
BOARD = BUILD / "board"


class Row(NamedTuple):
    name: str
    value: float
    at_most: float | None = None
    at_least: float | None = None
    unit: str = "x"

    def goal(self):
        bounds = (("<=", self.at_most), (">=", self.at_least))
        return " ".join(f"{sign} {bound:g}" for sign, bound in bounds if bound is not None)

    def missed(self):
        too_high = self.at_most is not None and self.value > self.at_most
        return too_high or (self.at_least is not None and self.value < self.at_least)


def seconds(command, runs=5, prepare=lambda: None, **options):
    """The shortest wall time of a command, which must succeed; `prepare` runs untimed before each run."""
    options = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "input": b"", **options}
    times = []
    for _ in range(runs):
        prepare()
        start = time.perf_counter()
        subprocess.run(command, check=True, **options)
        times.append(time.perf_counter() - start)
    return min(times)


def script_command(volume, script, *board_options, name="run.nsh"):
    """Writes a shell script to the volume and returns the command that runs it on the board."""
    (volume / name).write_text(script)
    return [BOARD, "--volume", volume, *board_options, "--shell", f"Shell.efi -noversion -nomap -_exit FS0:\\{name}"]


def main():
    sys.path.append(str(ROOT / "tests/system"))
    subjects = sys.argv[1:] or sorted(path.stem.removeprefix("bench_") for path in Path(__file__).parent.glob("bench_*.py"))
    missed = False
    for subject in subjects:
        with tempfile.TemporaryDirectory() as folder:
            for row in importlib.import_module(f"bench_{subject}").measure(Path(folder)):
                verdict = "MISSED" if row.missed() else ""
                print(f"{row.name:<72}{row.value:>10.2f} {row.unit:<5}{row.goal():<10}{verdict}".rstrip(), flush=True)
                missed |= row.missed()
    sys.exit(missed)


if __name__ == "__main__":
    main()
