"""eficompress against gzip -6 and efidecompress against gzip -d, on text, zeros, random bytes and mixes, and checks that
the compressor's output has not changed.

Each sample is measured at a tenth of its size and at its whole size: the board's 512 MiB of RAM hold no ten times.
"""
import hashlib
import random
import subprocess

from harness import ROOT, in_turns, script_command, seconds, time_ratio_row

MIB = 1 << 20
SIZE = 8 * MIB
# What eficompress made of mixed_sample(): a faster encoder must still choose the very same matches and codes.
SAMPLE_DIGEST = "03aee09542cd1378398499d7ec9fdf74b31bbb4be8a5623b0afba7f260456477"
# The same for the samples below, at a tenth of their size and whole.
DIGESTS = {
    ("text", 16 * MIB // 10): "ffa8be81b4cfaff71cd30d516e06ec36d5e7f2f89b7a87192aa87b72969d610b",
    ("text", 16 * MIB): "fbb81338f3517418ee7cb73600bf4a0af9de62b448190c8b405d4a4ac26df7ad",
    ("zeros", 64 * MIB // 10): "0e7fdf20e5877ae4efad923e8a8e130befc5776e023a97aa99b84717f2914d38",
    ("zeros", 64 * MIB): "6c6ef47db3a50f6f80bd4c1e1c96dc94a2b6d649959dda62f377b556531c79ec",
    ("random", 16 * MIB // 10): "af5bf6384c860b9a58fcc9d37160a99c29bef12832e79dc31684f86c9532bd14",
    ("random", 16 * MIB): "2a1a94fa0d2c2fb3a28a2ee777babdda3fc1515c16f53c2e7ac1ab824e3a4114",
}
# On text, the encoder's dictionary (the trie of the window's strings, which fixes the matches and so the bytes above)
# takes about twice gzip -6's whole run by itself, and the whole run takes 1.9 to 2.4 times as long: 3 leaves room for
# the host's noise and no more, so that a slower encoder misses it.
COMPRESS_GOALS = {"text": 3.0, "zeros": 1.3}
WORDS = """the of to a and is in for that be this or by with if are not as an on it file which from can when any you will no
may all must other each its at used use only given one set output option options command line name value default more
than such then into also so following license work program software source code data number string files directory
user system error status first new time copy shell text list without under characters section see page print read
write format version terms conditions distribute modify free public general permission provided warranty including
but limited implied merchantability fitness particular purpose""".split()
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def mixed_sample():
    """A fixed 8 MiB of words, runs of zeros and noise, alike in every run."""
    chance = random.Random(21)
    words = [chance.randbytes(chance.randrange(2, 12)) for _ in range(2000)]
    text = b" ".join(chance.choices(words, k=400_000))
    mixed = text + bytes(100_000) + chance.randbytes(1 << 20) + text[::3]
    return (mixed * (SIZE // len(mixed) + 1))[:SIZE]


def text_sample(size):
    """Manual pages, alike in every run: groups of pages that share most of their paragraphs, as generated pages do, and
    compress as well, and as fast, as the pages of a typical machine."""
    chance = random.Random(31)
    weights = [1 / rank for rank in range(1, len(WORDS) + 1)]

    def word():
        return "".join(chance.choices(LETTERS, k=chance.randrange(3, 10)))

    def sentence():
        text = " ".join(chance.choices(WORDS, weights, k=chance.randrange(5, 20)))
        return text[0].upper() + text[1:] + "."

    def paragraph():
        return "\n".join(sentence() for _ in range(chance.randrange(1, 4)))

    paragraphs = [paragraph() for _ in range(60)]
    shares = [1 / rank for rank in range(1, len(paragraphs) + 1)]
    names = [word() for _ in range(300)]
    pages, total = [], 0
    while total < size:
        name = f"{chance.choice(names)} {word()}"
        page = [f'.TH "{name.upper()}" 1', "", ".SH NAME", f"{name} \\- {sentence()}", "", ".SH DESCRIPTION", paragraph(),
                "", ".SH FLAGS"]
        for _ in range(chance.randrange(3, 30)):
            flag = "\\-".join(chance.choices(names[:60] + WORDS[:40], k=chance.randrange(1, 4)))
            value = flag.upper().replace("\\-", "_")
            page += [".TP 2m", f"\\fB\\-\\-{flag}\\fR=\\fI{value}\\fR", ""]
            page += [paragraph() if chance.random() < 0.05 else chance.choices(paragraphs, shares)[0], ""]
        page += [".SH NOTES", chance.choices(paragraphs, shares)[0], ""]
        pages.append("\n".join(page) + "\n")
        total += len(pages[-1])
    return "".join(pages).encode()[:size]


def measure(folder):
    samples = {"text": text_sample(16 * MIB), "zeros": bytes(64 * MIB), "random": random.Random(31).randbytes(16 * MIB)}

    def compress(name, packed):
        seconds(script_command(folder, f"FS0:\neficompress {name} {packed}"), runs=1)
        return hashlib.sha256((folder / packed).read_bytes()).hexdigest()

    # First, so that a changed encoder gives no figures.
    (folder / "sample").write_bytes(mixed_sample())
    assert compress("sample", "packed") == SAMPLE_DIGEST
    for (kind, size), digest in DIGESTS.items():
        (folder / kind).write_bytes(samples[kind][:size])
        assert compress(kind, f"{kind}.{size}") == digest, (kind, size)

    text = b"".join(path.read_bytes() for path in sorted(ROOT.glob("firmware/**/*.cpp")))
    code = b"".join(path.read_bytes() for path in sorted(ROOT.glob("build/release/**/*.efi")))
    mixed = text[:len(code)] + code[:len(text)]
    (folder / "mixed").write_bytes((mixed * (SIZE // len(mixed) + 1))[:SIZE])
    ours = script_command(folder, "FS0:\neficompress mixed packed")
    gzip = ["gzip", "-6", "--keep", "--force", folder / "mixed"]
    yield time_ratio_row("eficompress: 8 MiB, against gzip -6", in_turns(ours, gzip), at_most=1.3)

    for (kind, size), _ in DIGESTS.items():
        content = samples[kind][:size]
        (folder / kind).write_bytes(content)
        amount = f"{size / MIB:g} MiB of {kind}"
        if kind != "random":
            ours = script_command(folder, f"FS0:\neficompress {kind} packed")
            gzip = ["gzip", "-6", "--keep", "--force", folder / kind]
            goal = COMPRESS_GOALS[kind]
            yield time_ratio_row(f"eficompress: {amount}, against gzip -6", in_turns(ours, gzip), at_most=goal)
            continue
        subprocess.run(["gzip", "-6", "--keep", "--force", folder / kind], check=True)
        ours = script_command(folder, f"FS0:\nefidecompress {kind}.{size} unpacked")
        gzip = ["gzip", "-d", "--keep", "--force", folder / f"{kind}.gz"]
        pairs = in_turns(ours, gzip)
        assert (folder / "unpacked").read_bytes() == content
        # gzip -d takes a few milliseconds for a tenth, less than the board takes to start.
        goal = 1.3 if size == 16 * MIB else None
        yield time_ratio_row(f"efidecompress: {amount}, against gzip -d", pairs, at_most=goal)
