"""What the docs say of the code holds: each name that docs/architecture.md writes as code is there, and the images are
of the sizes that the README gives."""

import re
from pathlib import Path

from support import ROOT, built_image
from support.sweep import DRIVERS

MIB = 1 << 20
SOURCES = ("firmware", "board", "tests", "tools", "cmake", "scripts")
# The docs name the styles of names too, which no code is called.
STYLES = {"CamelCase", "kCamelCase", "gCamelCase", "snake_case"}


def source_files():
    # Not this file, whose words would vouch for themselves.
    for folder in SOURCES:
        yield from (path for path in (ROOT / folder).rglob("*") if path.is_file() and path != Path(__file__).resolve())
    yield from ROOT.glob("CMake*.txt")


def code_spans(document):
    return re.findall(r"`([^`\n]+)`", (ROOT / "docs" / document).read_text())


def test_every_name_and_file_that_the_architecture_writes_as_code_exists():
    files = {path.relative_to(ROOT).as_posix() for path in source_files()}
    folders = {parent.as_posix() for file in files for parent in Path(file).parents}
    texts = [path.read_text(errors="replace") for path in source_files()]
    words = {word for text in texts for word in re.findall(r"\w+", text)}

    missing = []
    for span in code_spans("architecture.md"):
        if re.fullmatch(r"[\w./]+", span) and "/" in span:
            suffix = span.rstrip("/")
            if not any(f"/{name}".endswith(f"/{suffix}") for name in files | folders):
                missing.append(span)
            continue
        if re.fullmatch(r"\w+\.\w+", span):  # A file of the tree, or one that the code names, such as startup.nsh.
            if not any(name.endswith(f"/{span}") for name in files) and not any(span in text for text in texts):
                missing.append(span)
            continue
        for word, is_prefix in re.findall(r"([A-Za-z_]\w+)(…)?", span):
            if word in STYLES or word in words or (is_prefix and any(known.startswith(word) for known in words)):
                continue
            missing.append(word)
    assert missing == []


def test_the_readme_gives_the_sizes_of_the_built_images():
    # The README rounds to a tenth of a MiB; a figure further off than that has gone stale.
    sentence = re.search(r"`Shell\.efi` is about ([\d.]+) MiB on x86_64 and ([\d.]+) MiB on aarch64, and the eight "
                         r"images about ([\d.]+) and ([\d.]+) MiB", " ".join((ROOT / "README.md").read_text().split()))
    assert sentence, "the README's sentence on the images' sizes has changed: change this test with it"
    shell_x86, shell_arm, eight_x86, eight_arm = map(float, sentence.groups())
    for processor, shell, eight in (("x86_64", shell_x86, eight_x86), ("aarch64", shell_arm, eight_arm)):
        sizes = {image: built_image(image, processor).stat().st_size / MIB for image in ("Shell", *DRIVERS)}
        assert abs(sizes["Shell"] - shell) <= 0.05 and abs(sum(sizes.values()) - eight) <= 0.05, (processor, sizes)
