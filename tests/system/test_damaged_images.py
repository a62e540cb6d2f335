"""A damaged PE file is refused with a reason and never started, from `load` and as a boot option, on both boards."""
import collections
import re
import struct

import pytest
from support import ROOT, built_image
from support.boot import file, option, order, partition
from support.firmware_volume import add_drivers, volume_images

GOOD = ROOT / "build/release/test-images/x86_64/Probe.efi"
# The board runs only the first, but looks at the other's headers as closely before it refuses it.
PROCESSORS = ("x86_64", "aarch64")
EXECUTE, CODE, WRITE = 0x20000000, 0x20, 0x80000000
READABLE_DATA = 0x40000040
RELOCATIONS = 5


class Pe:
    """The fields of a PE32+ file that the damages change."""

    def __init__(self, content):
        self.content = bytearray(content)
        (header,) = struct.unpack_from("<I", content, 0x3C)
        self.file_header = header + 4
        (self.section_count,) = struct.unpack_from("<H", content, self.file_header + 2)
        (optional_size,) = struct.unpack_from("<H", content, self.file_header + 16)
        self.optional = self.file_header + 20
        self.table = self.optional + optional_size

    def field(self, offset, layout, value=None):
        if value is not None:
            struct.pack_into(layout, self.content, offset, value)
        return struct.unpack_from(layout, self.content, offset)[0]

    def entry(self, value=None):
        return self.field(self.optional + 16, "<I", value)

    def image_base(self, value=None):
        return self.field(self.optional + 24, "<Q", value)

    def relocations(self):
        """The offset of the directory's address and size."""
        return self.optional + 112 + 8 * RELOCATIONS

    def section(self, index):
        """Name, virtual size, virtual address, raw size, raw pointer, flags; and the offset of the header."""
        offset = self.table + 40 * index
        name, size, address, raw_size, raw = struct.unpack_from("<8sIIII", self.content, offset)
        (flags,) = struct.unpack_from("<I", self.content, offset + 36)
        return (name, size, address, raw_size, raw, flags), offset

    def sections(self):
        return [self.section(index) for index in range(self.section_count)]

    def code(self):
        return next((fields, offset) for fields, offset in self.sections() if fields[5] & EXECUTE)

    def data(self):
        return next((fields, offset) for fields, offset in self.sections() if not fields[5] & (EXECUTE | CODE))


def entry_in_headers(pe):
    pe.entry(0x40)


def entry_in_zero_filled_code(pe):
    _, offset = pe.code()
    pe.field(offset + 16, "<I", 0)  # the code section's stored size


def entry_in_data(pe):
    (_, _, address, *_), _ = pe.data()
    pe.entry(address)


def overlapping_sections(pe):
    (_, _, address, *_), _ = pe.code()
    _, offset = pe.data()
    pe.field(offset + 12, "<I", address)


def section_outside_the_image(pe):
    _, offset = pe.data()
    pe.field(offset + 8, "<I", 0x7FFFFFF0)


def first_relocation_block(pe):
    """The offset in the file of the first block's page and size."""
    (address,) = struct.unpack_from("<I", pe.content, pe.relocations())
    for (_, _, start, raw_size, raw, _), _ in pe.sections():
        if start <= address < start + raw_size:
            return raw + address - start
    pytest.fail("the relocation table is not in the file")


def relocation_outside_the_image(pe):
    pe.field(first_relocation_block(pe), "<I", 0x7FFF0000)


def relocation_page_off_a_page_boundary(pe):
    pe.field(first_relocation_block(pe), "<I", 1)


def relocation_block_of_odd_size(pe):
    pe.field(first_relocation_block(pe) + 4, "<I", 9)


def raw_data_in_the_headers(pe):
    _, offset = pe.data()
    pe.field(offset + 20, "<I", 1)


def raw_data_off_the_file_alignment(pe):
    _, offset = pe.data()
    pe.field(offset + 20, "<I", 0x401)


def constants_cut_short_of_their_relocations(pe):
    _, offset = pe.data()
    pe.field(offset + 16, "<I", 1)


def code_cut_short_of_what_pointers_reach(pe):
    """The stored code ends just past the entry point, short of the functions that the constants point to."""
    (_, _, address, *_), offset = pe.code()
    pe.field(offset + 16, "<I", pe.entry() - address + 1)


def raw_data_reaching_into_the_next(pe):
    """The code's stored size grows over the constants' bytes in the file."""
    (_, _, _, raw_size, _, _), offset = pe.code()
    pe.field(offset + 16, "<I", raw_size + 0x400)


def no_relocations(pe):
    pe.field(pe.relocations() + 4, "<I", 0)


def image_base_off_64_kib(pe):
    pe.image_base(0x1000)


def stripped_relocations(pe):
    pe.field(pe.file_header + 18, "<H", pe.field(pe.file_header + 18, "<H") | 1)


DAMAGES = {
    entry_in_headers: "its entry point lies outside the code",
    entry_in_zero_filled_code: "its entry point lies outside the code",
    entry_in_data: "its entry point lies outside the code",
    overlapping_sections: "its sections overlap",
    section_outside_the_image: "a section lies outside the image",
    relocation_outside_the_image: "a relocation lies or leads outside the image",
    stripped_relocations: "it has no relocations, and its ImageBase is not free",
    relocation_page_off_a_page_boundary: "a relocation block's page does not start on a page boundary",
    relocation_block_of_odd_size: "its relocation table is damaged",
    raw_data_in_the_headers: "a section's contents lie inside the headers",
    raw_data_off_the_file_alignment: "a section's contents are not aligned to FileAlignment",
    constants_cut_short_of_their_relocations: "a relocation lies outside what the file gives of its sections",
    code_cut_short_of_what_pointers_reach: "a relocation leads outside what the file gives of its sections",
    image_base_off_64_kib: "its ImageBase is not a multiple of 64 KiB",
    raw_data_reaching_into_the_next: "its sections' contents overlap in the file",
}


@pytest.mark.both_boards
@pytest.mark.parametrize("processor", PROCESSORS)
@pytest.mark.parametrize("damage", DAMAGES, ids=lambda damage: damage.__name__)
def test_a_damaged_file_is_refused_from_load_and_as_a_boot_option(board, damage, processor):
    pe = Pe((GOOD.parent.parent / processor / GOOD.name).read_bytes())
    damage(pe)
    board.write("bad.efi", bytes(pe.content))
    reason = f"board: bad is refused: {DAMAGES[damage]}"

    run = board.script(r"""
        load FS0:\bad.efi
        echo %lasterror%
    """)
    assert reason in run.uart and "fault" not in run.uart + run.errors
    assert run.lines[-1] != "0x0"

    board.add_image("BootWitness")
    board.variables["Boot0001"] = option(partition() + file(r"\bad.efi"), "damaged")
    board.variables["Boot0002"] = option(partition() + file(r"\BootWitness.efi"), "witness", "off")
    board.variables["BootOrder"] = order(1, 2)
    run = board.boot()
    assert re.findall(r"^booted (\w+):", run.text, re.MULTILINE) == ["0002"]
    assert reason in run.uart and "fault" not in run.uart + run.errors


@pytest.mark.both_boards
def test_a_relocation_table_that_its_directory_hides_is_damage_that_no_loader_sees(board):
    """Probe with its directory's size zeroed reads as code that needs no fixing up, as a kernel's stub is, so it runs
    where it lands with its addresses unrelocated. The fault report names the image."""
    pe = Pe(GOOD.read_bytes())
    no_relocations(pe)
    board.write("bad.efi", bytes(pe.content))
    run = board.script(r"FS0:\bad.efi basics", status=None, tolerate=".")
    assert run.status != 0
    assert re.search(r"^board: fault: bad memory access to \w+ at bad\+0x", run.uart + run.errors, re.MULTILINE)
    assert "refused" not in run.uart


@pytest.mark.both_boards
@pytest.mark.parametrize("bit", [4, 21, 40, 62])
def test_a_flipped_image_base_bit_is_refused(board, bit):
    pe = Pe(GOOD.read_bytes())
    pe.image_base(pe.image_base() ^ (1 << bit))
    board.write("bad.efi", bytes(pe.content))
    run = board.script(r"load FS0:\bad.efi")
    assert re.search(r"board: bad is refused: (its ImageBase|a relocation)", run.uart), run.uart
    assert "fault" not in run.uart + run.errors


# Each damage that a loader sees in the headers, and the one line that names it. Each is made from a good image of
# each processor, and started in each way that it can be in a few board runs.
def relocation_section(pe):
    return next(offset for (name, *_), offset in pe.sections() if name.rstrip(b"\0") == b".reloc")


def add(offset, layout, amount):
    return lambda pe: pe.field(offset(pe), layout, pe.field(offset(pe), layout) + amount)


def put(offset, layout, value):
    return lambda pe: pe.field(offset(pe), layout, value(pe) if callable(value) else value)


def first_relocation_type(kind):
    """The first entry of the first block gets the type `kind`."""
    def damage(pe):
        entry = first_relocation_block(pe) + 8
        pe.field(entry, "<H", pe.field(entry, "<H") & 0xFFF | kind << 12)
    return damage


def relocation_table_ending_in_a_block_header(pe):
    """Four more bytes of the section's stored zeros belong to the table."""
    add(lambda pe: relocation_section(pe) + 8, "<I", 4)(pe)
    add(lambda pe: pe.relocations() + 4, "<I", 4)(pe)


def headers_alone(pe):
    """The file ends with its optional header, which lists no directories and is followed by no sections."""
    end = pe.optional + 112
    pe.field(number_of_sections(pe), "<H", 0)
    pe.field(optional_header_size(pe), "<H", 112)
    pe.field(pe.optional + 108, "<I", 0)  # NumberOfRvaAndSizes
    pe.field(size_of_headers(pe), "<I", end)
    del pe.content[end:]


def lfanew(_pe):
    return 0x3C


def number_of_sections(pe):
    return pe.file_header + 2


def optional_header_size(pe):
    return pe.file_header + 16


def section_alignment(pe):
    return pe.optional + 32


def size_of_image(pe):
    return pe.optional + 56


def size_of_headers(pe):
    return pe.optional + 60


TABLE_PAST_SECTION = "its relocation table reaches past what the file gives of its section"
OFF_SECTION_ALIGNMENT = "a section's address is not aligned to SectionAlignment"
TABLE_PAST_HEADERS = "its section table reaches past its headers"
SHORT_OPTIONAL_HEADER = "its optional header is too short for its fields and directories"
PE_HEADER_OUTSIDE = "its PE header lies outside the file"
ENTRY_OUTSIDE = "its entry point lies outside the code that the file holds"
TABLE_OUTSIDE = "its relocation table lies outside the image"
UNKNOWN_TYPE = "a relocation is of a type that no image for this processor has"

HEADER_DAMAGES = [
    ("relocation section's VirtualSize cut by 8", add(lambda pe: relocation_section(pe) + 8, "<I", -8),
     TABLE_PAST_SECTION),
    ("relocation section's stored size under the table", put(lambda pe: relocation_section(pe) + 16, "<I",
                                                             lambda pe: pe.field(pe.relocations() + 4, "<I") - 8),
     TABLE_PAST_SECTION),
    ("relocation table ending in a block header", relocation_table_ending_in_a_block_header,
     "its relocation table is damaged: it ends inside a block's header"),
    ("code moved by 0x10", add(lambda pe: pe.code()[1] + 12, "<I", 0x10), OFF_SECTION_ALIGNMENT),
    ("code moved by 0x40", add(lambda pe: pe.code()[1] + 12, "<I", 0x40), OFF_SECTION_ALIGNMENT),
    ("SectionAlignment 0", put(section_alignment, "<I", 0), "its SectionAlignment is not a power of two"),
    ("SectionAlignment 3", put(section_alignment, "<I", 3), "its SectionAlignment is not a power of two"),
    ("SectionAlignment 0x100", put(section_alignment, "<I", 0x100), "its SectionAlignment is below its FileAlignment"),
    ("SectionAlignment 0x10000", put(section_alignment, "<I", 0x10000), OFF_SECTION_ALIGNMENT),
    ("NumberOfSections 0xFFFF", put(number_of_sections, "<H", 0xFFFF), TABLE_PAST_HEADERS),
    *((f"SizeOfOptionalHeader {size:#x}", put(optional_header_size, "<H", size), SHORT_OPTIONAL_HEADER)
      for size in (0, 16, 112)),
    *((f"SizeOfOptionalHeader {size:#x}", put(optional_header_size, "<H", size), TABLE_PAST_HEADERS)
      for size in (0xFFF8, 0xFFFF)),
    ("SizeOfHeaders past the file", put(size_of_headers, "<I", lambda pe: len(pe.content) + 1),
     "its headers reach past the end of the file"),
    ("SizeOfHeaders 0", put(size_of_headers, "<I", 0), TABLE_PAST_HEADERS),
    ("SizeOfHeaders under the section table", put(size_of_headers, "<I", lambda pe: pe.table + 8), TABLE_PAST_HEADERS),
    ("headers alone", headers_alone, ENTRY_OUTSIDE),
    ("SizeOfImage 0", put(size_of_image, "<I", 0), "its headers are larger than the image"),
    ("SizeOfImage 0x1000", put(size_of_image, "<I", 0x1000), "a section lies outside the image"),
    ("AddressOfEntryPoint 0", lambda pe: pe.entry(0), ENTRY_OUTSIDE),
    ("AddressOfEntryPoint past the image", lambda pe: pe.entry(pe.field(size_of_image(pe), "<I")), ENTRY_OUTSIDE),
    ("e_lfanew past the file", put(lfanew, "<I", lambda pe: len(pe.content)), PE_HEADER_OUTSIDE),
    ("e_lfanew 0xFFFFFFFF", put(lfanew, "<I", 0xFFFFFFFF), PE_HEADER_OUTSIDE),
    ("e_lfanew in the last two bytes", put(lfanew, "<I", lambda pe: len(pe.content) - 2), PE_HEADER_OUTSIDE),
    ("relocation table outside the image", put(lambda pe: pe.relocations(), "<I", 0x7FFFFFF0), TABLE_OUTSIDE),
    ("relocation table of a huge size", put(lambda pe: pe.relocations() + 4, "<I", 0xFFFFFFF0), TABLE_OUTSIDE),
    *((f"relocation type {kind}", first_relocation_type(kind), UNKNOWN_TYPE) for kind in (1, 2, 4, 5, 7, 9, 11, 15)),
]
IMAGES = ("Probe", "Netquad")


def damaged_copies(image, processor):
    """Each damaged copy's name, as the board names it, with its bytes and the line that should name its damage."""
    good = built_image(image, processor).read_bytes()
    for number, (_, damage, reason) in enumerate(HEADER_DAMAGES):
        pe = Pe(good)
        damage(pe)
        yield f"D{number}", bytes(pe.content), reason


def assert_each_refused(run, copies, times=1):
    """Each start of each copy left one line, which names its damage."""
    refusals = collections.Counter(re.findall(r"^board: (D\d+) is refused: (.*)$", run.uart, re.MULTILINE))
    assert dict(refusals) == {(name, reason): times for name, _, reason in copies}
    assert "fault" not in run.uart + run.errors


@pytest.mark.both_boards
@pytest.mark.parametrize("processor", PROCESSORS)
@pytest.mark.parametrize("image", IMAGES)
def test_header_damage_is_named_when_started_as_an_application_and_with_load(board, image, processor):
    copies = list(damaged_copies(image, processor))
    keys = ""
    for name, content, _ in copies:
        board.write(f"{name}.efi", content)
        keys += f"fs0:\\{name}.efi\necho {name} %lasterror%\nload fs0:\\{name}.efi\necho {name} %lasterror%\n"
    run = board.type(keys)
    assert_each_refused(run, copies, times=2)
    assert all(f"{name} 0x1" in run.lines for name, _, _ in copies)


@pytest.mark.both_boards
@pytest.mark.parametrize("processor", PROCESSORS)
@pytest.mark.parametrize("image", IMAGES)
def test_header_damage_is_named_when_started_as_a_boot_option(board, image, processor):
    copies = list(damaged_copies(image, processor))
    for number, (name, content, _) in enumerate(copies, 1):
        board.write(f"{name}.efi", content)
        board.variables[f"Boot{number:04X}"] = option(partition() + file(f"\\{name}.efi"), name)
    witness = len(copies) + 1
    board.add_image("BootWitness")
    board.variables[f"Boot{witness:04X}"] = option(partition() + file(r"\BootWitness.efi"), "witness", "off")
    board.variables["BootOrder"] = order(*range(1, witness + 1))
    run = board.boot()
    assert re.findall(r"^booted (\w+):", run.text, re.MULTILINE) == [f"{witness:04X}"]
    assert_each_refused(run, copies)


@pytest.mark.both_boards
@pytest.mark.parametrize("processor", PROCESSORS)
def test_header_damage_is_named_in_the_firmware_volume(board, tmp_path, processor):
    copies = list(damaged_copies("Netquad", processor))
    images = volume_images(board, tmp_path / "images")
    add_drivers(images, board.processor, copies)
    run = board.script("echo up", options=["--images", images])
    assert run.lines[-1] == "up"
    assert_each_refused(run, copies)


@pytest.mark.both_boards
def test_a_file_that_the_manifest_lists_without_its_header_is_skipped(board, tmp_path):
    """It would halt the board at its first instruction."""
    images = volume_images(board, tmp_path / "images")
    pe = Pe(built_image("Netquad", "x86_64").read_bytes())
    (_, _, address, _, raw, _), _ = pe.code()
    pe.field(raw + pe.entry() - address, "<H", 0x0B0F)  # ud2
    (images / board.processor / "Netquad.efi").unlink()
    (images / board.processor / "Netquad.efi").write_bytes(pe.content)
    (images / board.processor / "Netquad.file_header").unlink()
    run = board.script("echo up", options=["--images", images])
    assert run.lines[-1] == "up"
    assert re.findall("board: the firmware volume's file .*", run.uart) == [
        "board: the firmware volume's file Netquad is skipped: it has no header"]


@pytest.mark.both_boards
@pytest.mark.parametrize("flags, refusal", [(READABLE_DATA, None), (READABLE_DATA | WRITE, OFF_SECTION_ALIGNMENT)],
                         ids=["same access", "writable"])
def test_a_small_section_may_share_the_last_unit_of_one_with_the_same_access(board, flags, refusal):
    """As some tools add one after linking: it starts where the last section ends, off SectionAlignment."""
    pe = Pe(GOOD.read_bytes())
    (_, size, address, _, _, last_flags), _ = pe.section(pe.section_count - 1)
    assert last_flags & (EXECUTE | CODE | WRITE) == 0 and (address + size) % 0x1000 != 0
    struct.pack_into("<8sIIII12xI", pe.content, pe.table + 40 * pe.section_count, b".extra", 0x10, address + size,
                     0x200, len(pe.content), flags)
    pe.field(number_of_sections(pe), "<H", pe.section_count + 1)
    pe.content += bytes(0x200)
    board.write("small.efi", bytes(pe.content))
    run = board.script(r"FS0:\small.efi basics")
    if refusal:
        assert re.findall("^board: .*", run.uart, re.MULTILINE) == [f"board: small is refused: {refusal}"]
    else:
        assert run.lines[0] == "Hello from the probe" and "refused" not in run.uart
