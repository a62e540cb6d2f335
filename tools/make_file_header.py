"""Writes the header of a file of the board's firmware volume, whose checksums cover the file as the board lays it out:
its sections, each on a 4-byte boundary behind a header of 24 bits of size and the type, or a raw file's data alone.

usage: make_file_header.py GUID application|driver|data OUTPUT [IMAGE] [RAW-SECTION-FILE...]

A data file has no IMAGE.
"""
import struct
import sys
import uuid
from pathlib import Path

TYPES = {"application": 0x09, "driver": 0x07, "data": 0x01}
PE32_SECTION, RAW_SECTION = 0x10, 0x19
ATTRIB_CHECKSUM = 0x40
HEADER_SIZE = 24
LARGEST = 0xFFFFFF  # What 24 bits of size hold.


def contents(kind, sections):
    data = b""
    for section_type, body in sections:
        data = data.ljust(-(-len(data) // 4) * 4, b"\0")
        if kind != "data" and 4 + len(body) >= LARGEST:
            data += struct.pack("<II", LARGEST | section_type << 24, 8 + len(body))
        elif kind != "data":
            data += struct.pack("<I", 4 + len(body) | section_type << 24)
        data += body
    return data


def checksum(data):
    return -sum(data) & 0xFF


def main():
    guid, kind, output, *files = sys.argv[1:]
    bodies = [Path(name).read_bytes() for name in files]
    types = [RAW_SECTION] * len(bodies) if kind == "data" else [PE32_SECTION] + [RAW_SECTION] * (len(bodies) - 1)
    data = contents(kind, zip(types, bodies))
    size = HEADER_SIZE + len(data)
    if size > LARGEST:
        sys.exit(f"{output}: the file is too large for a header without an extended size")
    fields = uuid.UUID(guid).bytes_le, 0, checksum(data), TYPES[kind], ATTRIB_CHECKSUM, size.to_bytes(3, "little"), 0
    header = bytearray(struct.pack("<16sBBBB3sB", *fields))
    header[16] = checksum(header[:17] + b"\0" + header[18:23])  # without the file checksum and the state
    Path(output).write_bytes(header)


if __name__ == "__main__":
    main()
