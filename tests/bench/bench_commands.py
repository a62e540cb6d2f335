"""The script and file commands: a loop against two shells, a copy against dd, and how the cost grows with the files."""
import os
import shutil
import subprocess

from harness import Row, script_command, seconds

BASH_LOOP = "for ((i = 1; i <= 100000; i++)); do if [ $i -ne 0 ]; then a=$i; fi; done"
DASH_LOOP = "i=1; while [ $i -le 100000 ]; do if [ $i -ne 0 ]; then a=$i; fi; i=$((i + 1)); done"


def peak_memory(command):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.wait4(process.pid, 0)[2].ru_maxrss


def measure(folder):
    def command(script):
        return script_command(folder, f"@echo -off\nFS0:\n{script}")

    def loop(turns):
        return command(f"for %i run (1 {turns})\nif %i ne 0 then\nset -v a %i\nendif\nendfor")

    ours = seconds(loop(100_000))
    yield Row("script: 100,000 turns, against bash", ours / seconds(["bash", "-c", BASH_LOOP]), at_most=1)
    yield Row("script: 100,000 turns, against dash", ours / seconds(["dash", "-c", DASH_LOOP]), at_most=1.2)
    yield Row("script: memory for ten times the turns", peak_memory(loop(500_000)) / peak_memory(loop(50_000)), at_most=1.05)

    (folder / "big").write_bytes(os.urandom(1 << 20) * 256)
    fresh = {"prepare": lambda: (folder / "copy").unlink(missing_ok=True)}
    dd = seconds(["dd", f"if={folder}/big", f"of={folder}/copy", "bs=4096", "status=none"], **fresh)
    yield Row("cp: 256 MiB, against dd bs=4096", seconds(command("cp big copy"), **fresh) / dd, at_most=1.5)

    def time_over(count, script):
        def prepare():
            for name in ("many", "to"):
                shutil.rmtree(folder / name, ignore_errors=True)
                (folder / name).mkdir()
            for number in range(count):
                (folder / "many" / f"{number}.txt").write_text("x")

        return seconds(command(script), runs=3, prepare=prepare)

    for script in ("ls many", "cp -r many to", "rm -q many", "for %f in many\\*.txt\nendfor"):
        growth = time_over(10_000, script) / time_over(1_000, script)
        yield Row(f"{script.splitlines()[0]}: ten times the files", growth, at_most=12)
