"""eficompress against gzip, on the project's own text and code, and a check that its output has not changed."""
import hashlib
import random
from pathlib import Path

from harness import Row, script_command, seconds

ROOT = Path(__file__).resolve().parents[2]
SIZE = 8 << 20
# What eficompress made of sample(): a faster encoder must still choose the very same matches and codes.
SAMPLE_DIGEST = "03aee09542cd1378398499d7ec9fdf74b31bbb4be8a5623b0afba7f260456477"


def sample():
    """A fixed 8 MiB of words, runs of zeros and noise, alike in every run."""
    chance = random.Random(21)
    words = [chance.randbytes(chance.randrange(2, 12)) for _ in range(2000)]
    text = b" ".join(chance.choices(words, k=400_000))
    mixed = text + bytes(100_000) + chance.randbytes(1 << 20) + text[::3]
    return (mixed * (SIZE // len(mixed) + 1))[:SIZE]


def measure(folder):
    (folder / "sample").write_bytes(sample())  # first, so that a changed encoder gives no figures
    seconds(script_command(folder, "FS0:\neficompress sample packed"), runs=1)
    assert hashlib.sha256((folder / "packed").read_bytes()).hexdigest() == SAMPLE_DIGEST

    text = b"".join(path.read_bytes() for path in sorted(ROOT.glob("firmware/**/*.cpp")))
    code = b"".join(path.read_bytes() for path in sorted(ROOT.glob("build/release/**/*.efi")))
    mixed = text[:len(code)] + code[:len(text)]
    (folder / "mixed").write_bytes((mixed * (SIZE // len(mixed) + 1))[:SIZE])
    ours = seconds(script_command(folder, "FS0:\neficompress mixed packed"))
    gzip = seconds(["gzip", "-6", "--keep", "--force", folder / "mixed"])
    yield Row("eficompress: 8 MiB, against gzip -6", ours / gzip, at_most=1.3)
