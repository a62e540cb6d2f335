"""The board's core beneath a real image: loading, accounting, and the reports of trouble."""
import re

import pytest


def rogue(board, action, **arguments):
    return board.run(app="Rogue", shell=action, **arguments)


@pytest.mark.both_boards
def test_each_load_has_globals_of_its_own(board):
    assert re.findall(r"^run (\d)", rogue(board, "itself").uart, re.MULTILINE) == ["1", "1", "1", "2"]


@pytest.mark.both_boards
def test_a_file_is_loaded_only_if_it_is_whole(board):
    image = board.image("Rogue").read_bytes()
    rogue(board, "file", status=14)
    for content, status in ((image, 0), (image[:2000], 1), (b"junk", 3), (b"", 3)):
        board.write("other.efi", content)
        rogue(board, "file", status=status)


@pytest.mark.both_boards
def test_what_an_image_leaves_behind_is_counted(board):
    run = rogue(board, "hoard", options=["--trace-leaks"], tolerate=".")
    assert {"image": "Rogue", "state": "exited", "allocations": 4, "peak_pool_bytes": 1120, "pool_blocks": 2,
            "pool_bytes": 120, "pages": 3, "events": 3, "opens": 3, "protocols": 3} in board.usage
    named = re.findall(r"^board: Rogue left (installed|open) ", run.uart, re.MULTILINE)
    assert sorted(named) == ["installed"] * 3 + ["open"] * 3


def test_a_service_child_counts_for_the_image_that_asked_for_it(board):
    rogue(board, "orphan", options=["--net", "user"], tolerate="leak")
    assert [(record["protocols"], record["opens"]) for record in board.usage if record["image"] == "Rogue"] == [(1, 0)]


@pytest.mark.parametrize("nth, blocks", [(1, 0), (3, 2)])
def test_the_nth_allocation_fails(board, tmp_path, nth, blocks):
    (tmp_path / "firmware_volume.txt").touch()  # No driver allocates first.
    rogue(board, "hoard", options=["--images", tmp_path, "--fail-alloc", nth], status=9, tolerate="leak")
    assert (board.usage[0]["pool_blocks"], board.usage[0]["pages"]) == (blocks, 0)


@pytest.mark.both_boards
@pytest.mark.parametrize("action, report", [
    ("store", r"fault: bad memory access to 0x1230 at Rogue\+0x"),
    ("recurse", r"fault: bad memory access to \w+ at Rogue\+0x"),
    ("free", r"misuse: FreePool of \w+, which is not allocated \(Rogue\+0x"),
    ("halt", r"fault: privileged instruction \(hlt\) at Rogue\+0x"),
    ("port", r"fault: privileged instruction \(in\) at Rogue\+0x"),
    ("variable", r"fault: bad memory access to 0x18 in GetVariable, called from Rogue\+0x"),
    ("jump", r"fault: bad memory access to 0x2000 at 0x2000, outside the images, while Rogue runs"),
])
def test_a_report_names_the_image_and_the_offset(board, action, report):
    run = rogue(board, action, status=None, tolerate=".")
    assert run.status != 0 and re.search(report, run.uart + run.errors)


def test_the_sanitizer_sees_into_the_pool_and_names_the_images_functions(board):
    errors = rogue(board, "stale", status=None, tolerate=".").errors
    assert re.search(r"heap-use-after-free.*#0 \w+ in [^\n]*UseAfterFree[^\n]*rogue.cpp", errors, re.DOTALL)
    assert "Hoard" in rogue(board, "hoard", options=["--trace-leaks"], tolerate=".").errors


@pytest.mark.parametrize("options", [
    ["--fail-alloc", "0"], ["--nonsense"], ["--driver", "/no/such/file"], ["--images", "/"],
])
def test_a_bad_option_is_refused_in_one_line(board, options):
    assert re.fullmatch(r"board: .+\n", rogue(board, "", options=options, status=64).errors)


def images_with(board, folder, name, change):
    """The board's images folder, seen through links, with the file `name` (relative to the folder) changed."""
    built = board.program.parent / "images"
    for source in [*built.iterdir(), *(built / board.processor).iterdir()]:
        target = folder / source.relative_to(built)
        target.parent.mkdir(exist_ok=True)
        if source.is_file():
            target.symlink_to(source)
    target = folder / name
    content = bytearray(target.read_bytes())
    change(content)
    target.unlink()
    target.write_bytes(content)
    return folder


def flip(offset, bit=0):
    def change(content):
        content[offset] ^= 1 << bit
    return change


@pytest.mark.both_boards
@pytest.mark.parametrize("name, change, report", [
    ("{processor}/Formview.efi", flip(0x1234, 5), "Formview is skipped: its data checksum is wrong"),
    ("Knobstore.db", flip(40), "Knobstore is skipped: its data checksum is wrong"),
    ("{processor}/Netquad.file_header", flip(21, 3), "Netquad is skipped: its header checksum is wrong"),
    ("{processor}/Tagwright.efi", lambda content: content.extend(bytes(16)),
     "Tagwright is skipped: its header is that of another file"),
])
def test_a_damaged_file_of_the_firmware_volume_is_skipped_and_start_up_goes_on(board, tmp_path, name, change, report):
    images = images_with(board, tmp_path / "images", name.format(processor=board.processor), change)
    run = board.script("echo up", options=["--images", images])
    assert run.lines[-1] == "up"
    assert re.findall("board: the firmware volume's file .*", run.uart) == [f"board: the firmware volume's file {report}"]
