"""eficompress against gzip, on the project's own text and code."""
from pathlib import Path

from harness import Row, script_command, seconds

ROOT = Path(__file__).resolve().parents[2]
SIZE = 8 << 20


def measure(folder):
    text = b"".join(path.read_bytes() for path in sorted(ROOT.glob("firmware/**/*.cpp")))
    code = b"".join(path.read_bytes() for path in sorted(ROOT.glob("build/release/**/*.efi")))
    mixed = text[:len(code)] + code[:len(text)]
    (folder / "mixed").write_bytes((mixed * (SIZE // len(mixed) + 1))[:SIZE])
    ours = seconds(script_command(folder, "FS0:\neficompress mixed packed"))
    gzip = seconds(["gzip", "-6", "--keep", "--force", folder / "mixed"])
    yield Row("eficompress: 8 MiB, against gzip -6", ours / gzip, at_most=2)
