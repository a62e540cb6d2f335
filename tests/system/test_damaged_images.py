"""A damaged PE file is refused with a reason and never started, from `load` and as a boot option, on both boards."""
import re
import struct

import pytest
from support import ROOT
from support.boot import file, option, order, partition

GOOD = ROOT / "build/release/test-images/x86_64/Probe.efi"
# The board runs only the first, but looks at the other's headers as closely before it refuses it.
PROCESSORS = ("x86_64", "aarch64")
EXECUTE, CODE = 0x20000000, 0x20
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
    no_relocations: "it has no relocations, and its ImageBase is not free",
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
@pytest.mark.parametrize("bit", [4, 21, 40, 62])
def test_a_flipped_image_base_bit_is_refused(board, bit):
    pe = Pe(GOOD.read_bytes())
    pe.image_base(pe.image_base() ^ (1 << bit))
    board.write("bad.efi", bytes(pe.content))
    run = board.script(r"load FS0:\bad.efi")
    assert re.search(r"board: bad is refused: (its ImageBase|a relocation)", run.uart), run.uart
    assert "fault" not in run.uart + run.errors
