"""Runs the benchmarks and prints their table, then the images' sizes and the most pool that each used.

A benchmark is a file bench_<subject>.py with a generator `measure(folder)`, which gets an empty folder and yields a Row
for each figure. Times are only ever compared with a peer's, taken in the same run: in_turns() runs the two in turns, so
that a change in the machine's load falls on both, and ratio_row() gives the median of the pairs' ratios, with the least
and the most. A board that runs through script_command and seconds(), or whose records a benchmark passes to
record_usage(), counts towards the images' peaks.
"""
import importlib
import json
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build/release"
BOARD = BUILD / "board"
PROCESSORS = ("x86_64", "aarch64")
IMAGES = ("Shell", "Bootvane", "Formview", "Knobstore", "Netquad", "Tagwright", "Diskwire", "Treeplant")
KIB = 1024

usage_log = None  # Where the boards of script_command write their --usage records, while main() runs.
peaks = {}  # The image's name: the most pool bytes that it held at once in any recorded run, and the subject of that run.
subject = None


class Row(NamedTuple):
    name: str
    value: float
    at_most: float | None = None
    at_least: float | None = None
    below: float | None = None
    unit: str = "x"
    spread: tuple[float, float] | None = None  # the least and the most of the figures whose median is the value

    def goal(self):
        bounds = (("<=", self.at_most), (">=", self.at_least), ("<", self.below))
        return " ".join(f"{sign} {bound:g}" for sign, bound in bounds if bound is not None)

    def missed(self):
        too_high = self.at_most is not None and self.value > self.at_most
        too_high |= self.below is not None and self.value >= self.below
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
        if usage_log is not None and usage_log.exists():
            record_usage(json.loads(line) for line in usage_log.read_text().splitlines())
            usage_log.unlink()
    return min(times)


def in_turns(ours, theirs, runs=5):
    """Times two commands in turns, ours first, and returns the (ours, theirs) seconds of each pair. Each is a command
    for seconds(), or a function that takes one measurement."""
    def once(what):
        return what if callable(what) else lambda: seconds(what, runs=1)

    ours, theirs = once(ours), once(theirs)
    return [(ours(), theirs()) for _ in range(runs)]


def ratio_row(name, ratios, **goal):
    """A row of the median of the ratios, with their spread."""
    ratios = sorted(ratios)
    return Row(name, statistics.median(ratios), spread=(ratios[0], ratios[-1]), **goal)


def time_ratio_row(name, pairs, **goal):
    """A row of ours against theirs, from the pairs of in_turns()."""
    return ratio_row(name, (ours / theirs for ours, theirs in pairs), **goal)


def script_command(volume, script, *board_options, name="run.nsh"):
    """Writes a shell script to the volume and returns the command that runs it on the board."""
    (volume / name).write_text(script)
    usage = ("--usage", usage_log) if usage_log is not None else ()
    return [BOARD, "--volume", volume, *usage, *board_options, "--shell", f"Shell.efi -noversion -nomap -_exit FS0:\\{name}"]


def record_usage(records):
    """Takes the records of a board's --usage into the peaks."""
    for record in records:
        image, peak = record["image"], record["peak_pool_bytes"]
        if peak > peaks.get(image, (-1, None))[0]:
            peaks[image] = (peak, subject)


def image_rows():
    """The size of each image and of all eight on each processor, and the peaks that the benchmarks recorded."""
    for processor in PROCESSORS:
        sizes = {image: (BUILD / "images" / processor / f"{image}.efi").stat().st_size / KIB for image in IMAGES}
        for image, size in sizes.items():
            yield Row(f"size: {image}.efi on {processor}", size, below=1024 if image == "Shell" else None, unit="KiB")
        yield Row(f"size: the eight images on {processor}", sum(sizes.values()), below=2048, unit="KiB")
    for image in IMAGES:
        if image in peaks:
            peak, where = peaks[image]
            yield Row(f"peak pool: {image}, in {where}", peak / KIB, unit="KiB")


def show(rows):
    """Prints the rows; true if any of them misses its goal."""
    missed = False
    for row in rows:
        verdict = "MISSED" if row.missed() else ""
        low, high = (f"{bound:>8.2f}" for bound in row.spread) if row.spread else ("", "")
        print(f"{row.name:<72}{low:>8}{row.value:>8.2f}{high:>8} {row.unit:<5}{row.goal():<10}{verdict}".rstrip(), flush=True)
        missed |= row.missed()
    return missed


def main():
    global usage_log, subject
    sys.path.append(str(ROOT / "tests/system"))
    subjects = sys.argv[1:] or sorted(path.stem.removeprefix("bench_") for path in Path(__file__).parent.glob("bench_*.py"))
    missed = False
    print(f"{'':<72}{'min':>8}{'median':>8}{'max':>8}", flush=True)
    with tempfile.TemporaryDirectory() as scratch:
        usage_log = Path(scratch) / "usage"
        for subject in subjects:
            with tempfile.TemporaryDirectory() as folder:
                missed |= show(importlib.import_module(f"bench_{subject}").measure(Path(folder)))
        usage_log = None
    missed |= show(image_rows())
    sys.exit(missed)


if __name__ == "__main__":
    import harness  # The copy that the benchmarks import, whose peaks their runs fill.

    harness.main()
