"""Converts a static position-independent ELF file, laid out by cmake/image.ld, to a PE32+ image with base 0.

usage: elf_to_pe.py application|driver INPUT OUTPUT
"""
import itertools
import struct
import sys
from collections import namedtuple
from pathlib import Path

from elftools.elf.constants import SH_FLAGS
from elftools.elf.elffile import ELFFile

PAGE = 0x1000
FILE_ALIGNMENT = 0x200
HEADERS_SIZE = 0x400
SUBSYSTEMS = {"application": 10, "driver": 11}
# The PE machine type, and the one kind of ELF relocation that a static PIE needs.
MACHINES = {"EM_X86_64": (0x8664, 8), "EM_AARCH64": (0xAA64, 1027)}
CODE, CONSTANTS, DATA, DISCARDABLE = 0x60000020, 0x40000040, 0xC0000040, 0x42000040
# Each PE section with its flags and the ELF sections that it is made of.
LAYOUT = [(".text", CODE, [".text"]), (".rdata", CONSTANTS, [".rodata"]), (".data", DATA, [".data", ".bss"])]
ELF_ONLY = {".rela.dyn", ".dynamic", ".dynsym", ".dynstr", ".init_array"}
EXECUTABLE_LARGE_ADDRESS_AWARE = 0x0022
DYNAMIC_BASE_NX_COMPATIBLE = 0x0140
RELOCATION_DIRECTORY = 5
RELOCATION_DIR64 = 0xA000

Section = namedtuple("Section", "name flags address size data")


def align(value, boundary):
    return -(-value // boundary) * boundary


def read_sections(elf):
    known = ELF_ONLY.union(*(names for _, _, names in LAYOUT))
    for section in elf.iter_sections():
        if section["sh_flags"] & SH_FLAGS.SHF_ALLOC and section["sh_size"] and section.name not in known:
            sys.exit(f"section {section.name} has no place in a PE image")
    for name, flags, members in LAYOUT:
        parts = [part for part in map(elf.get_section_by_name, members) if part is not None and part["sh_size"]]
        if parts:
            address = parts[0]["sh_addr"]
            data = b"" if parts[0]["sh_type"] == "SHT_NOBITS" else parts[0].data()
            yield Section(name, flags, address, parts[-1]["sh_addr"] + parts[-1]["sh_size"] - address, bytearray(data))


def apply_relocations(elf, sections, relative):
    """Stores each addend in its place, as PE wants it, and returns the places."""
    table = elf.get_section_by_name(".rela.dyn")
    places = []
    for place, kind, addend in struct.iter_unpack("<QQq", table.data() if table is not None else b""):
        if kind != relative:
            sys.exit(f"relocation type {kind:#x} at {place:#x} has no PE equivalent")
        section = next(s for s in sections if s.address <= place < s.address + s.size)
        struct.pack_into("<q", section.data, place - section.address, addend)
        places.append(place)
    return sorted(places)


def relocation_blocks(places):
    blocks = b""
    for page, group in itertools.groupby(places, lambda place: place - place % PAGE):
        entries = [RELOCATION_DIR64 | place - page for place in group]
        entries += [0] * (len(entries) % 2)
        blocks += struct.pack(f"<II{len(entries)}H", page, 8 + 2 * len(entries), *entries)
    # Some loaders take an image without any block for one that cannot be moved.
    return blocks or struct.pack("<IIHH", PAGE, 12, 0, 0)


def image(machine, subsystem, entry, sections):
    table = body = b""
    for section in sections:
        data = bytes(section.data).ljust(align(len(section.data), FILE_ALIGNMENT), b"\0")
        offset = HEADERS_SIZE + len(body) if data else 0
        table += struct.pack("<8s4I12xI", section.name.encode(), section.size, section.address, len(data), offset,
                             section.flags)
        body += data

    code, relocations = sections[0], sections[-1]
    code_size = align(code.size, FILE_ALIGNMENT)
    directories = [0] * 32
    directories[2 * RELOCATION_DIRECTORY:2 * RELOCATION_DIRECTORY + 2] = relocations.address, relocations.size
    optional = struct.pack("<H2x5IQ2I16x3I2H36xI32I", 0x20B, code_size, len(body) - code_size, 0, entry, code.address,
                           0, PAGE, FILE_ALIGNMENT, align(relocations.address + relocations.size, PAGE), HEADERS_SIZE,
                           0, subsystem, DYNAMIC_BASE_NX_COMPATIBLE, len(directories) // 2, *directories)
    dos = struct.pack("<2s58xI", b"MZ", 64)
    coff = struct.pack("<4s2H12x2H", b"PE", machine, len(sections), len(optional), EXECUTABLE_LARGE_ADDRESS_AWARE)
    return (dos + coff + optional + table).ljust(HEADERS_SIZE, b"\0") + body


def main():
    kind, source, target = sys.argv[1:]
    with open(source, "rb") as stream:
        elf = ELFFile(stream)
        machine, relative = MACHINES[elf["e_machine"]]
        sections = list(read_sections(elf))
        blocks = relocation_blocks(apply_relocations(elf, sections, relative))
        end = align(sections[-1].address + sections[-1].size, PAGE)
        sections.append(Section(".reloc", DISCARDABLE, end, len(blocks), blocks))
        Path(target).write_bytes(image(machine, SUBSYSTEMS[kind], elf["e_entry"], sections))


if __name__ == "__main__":
    main()
