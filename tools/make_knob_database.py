#!/usr/bin/python3
"""Makes a configuration database for Knobstore from a table of tokens in TOML.

At the top of the table:
  skus            the SKU ids that SetSku accepts (default [0])
  sku             the SKU in force at the start (default 0)
  earlier_tokens  how many tokens the earlier boot phase's database has; ours are numbered behind them (default 0)
  names           false leaves the tokens' names out
  [spaces]        the GUID of each token space, by name

Then a [[token]] for each token, in the order of their numbers:
  name      "Space.Token"
  type      u8, u16, u32, u64, bool, or a buffer: text (UCS-2, terminated) or bytes (a list of numbers)
  value     its default; without one it starts as zeros, which take no room in the file
  max_size  of a buffer, in bytes (default: its longest value)
  pooled    true keeps a buffer in the string table
  number    its number in its space, for a token reached by GUID; such tokens come last
  variable  {name, guid, offset, attributes, lock}: the value lives in a UEFI variable
  vpd       the value lives at this offset in the vital product data
  per_sku   [{sku = 0, value = ...}, ...]: value, variable or vpd for each SKU
"""

import argparse
import struct
import sys
import tomllib
import uuid
from pathlib import Path

SIGNATURE = uuid.UUID("3c7d193c-682c-4c14-a68f-552dea4f437e")
VERSION = 5
HEADER = struct.Struct("<16s10I3H2B")
VARIABLE_HEAD = struct.Struct("<IIHHIHH")

DATUM_SIZES = {"bool": 1, "u8": 1, "u16": 2, "u32": 4, "u64": 8, "text": 0, "bytes": 0}
DATUM_SIZE_SHIFT = 24
BOOLEAN = 1 << 20
STRING, SKU_ENABLED, VPD, VARIABLE = (1 << bit for bit in range(28, 32))
TOKEN_KEYS = {"name", "type", "value", "max_size", "pooled", "number", "variable", "vpd", "per_sku"}


def encode(kind, value):
    if kind == "text":
        return (value + "\0").encode("utf-16-le")
    if kind == "bytes":
        return bytes(value)
    return int(value).to_bytes(DATUM_SIZES[kind], "little")


def pack_all(layout, rows):
    return b"".join(struct.pack(layout, *row) for row in rows)


class Area(bytearray):
    """Bytes that grow at their end."""

    def add(self, data, alignment=4):
        self.extend(bytes(-len(self) % alignment))
        offset = len(self)
        self.extend(data)
        return offset


class Database:
    def __init__(self, table):
        self.table = table
        self.image = Area(HEADER.size)
        self.strings = Area()
        self.guids = []
        self.entries = []
        self.sizes = []
        self.ex_map = []
        self.names = []
        self.zeroed = []  # (index of the token, its size)

    def guid_index(self, text):
        guid = uuid.UUID(text)
        if guid not in self.guids:
            self.guids.append(guid)
        return self.guids.index(guid)

    def add_token(self, token):
        if unknown := token.keys() - TOKEN_KEYS:
            raise ValueError(f"unknown key {min(unknown)}")
        space, name = token["name"].split(".")
        if self.table.get("names", True):
            self.names.append([self.strings.add(f"{word}\0".encode("ascii"), 1) for word in (space, name)])
        if "number" in token:
            number = self.table.get("earlier_tokens", 0) + len(self.entries) + 1
            self.ex_map.append((token["number"], number, self.guid_index(self.table["spaces"][space])))
        elif self.ex_map:
            raise ValueError("tokens reached by GUID must come last")
        flags = DATUM_SIZES[token["type"]] << DATUM_SIZE_SHIFT | (BOOLEAN if token["type"] == "bool" else 0)
        self.entries.append(flags | self.add_storage(token))

    def add_storage(self, token):
        """Lays the token's values down, and gives the type bits and the offset of its entry."""
        kind, per_sku = token["type"], token.get("per_sku")
        slots = [token | own for own in per_sku or [{}]]
        values = [encode(kind, slot["value"]) if "value" in slot else b"" for slot in slots]
        size = DATUM_SIZES[kind] or token.get("max_size", max(map(len, values)))
        if any(len(value) > size for value in values):
            raise ValueError("the value exceeds max_size")
        if token.get("pooled") and DATUM_SIZES[kind]:
            raise ValueError("only a buffer can be pooled")

        types, heads = zip(*(self.head(slot, value.ljust(size, b"\0")) for slot, value in zip(slots, values)))
        if len(set(types)) != 1:
            raise ValueError("all SKUs must keep their values the same way")
        if not DATUM_SIZES[kind]:
            self.sizes += [size, size] if types[0] == VPD else [size, *map(len, values)]
        if per_sku:
            ids = [slot["sku"] for slot in slots]
            head = struct.pack("<II", self.image.add(b"".join(heads), 8), self.image.add(bytes([len(ids), *ids])))
            return SKU_ENABLED | types[0] | self.image.add(head)
        if types[0] == 0 and "value" not in token:
            self.zeroed.append((len(self.entries), size))
            return 0
        return types[0] | self.image.add(heads[0], 8)

    def head(self, slot, value):
        """The type bits of one SKU's storage, and the bytes that its offset leads to."""
        if "vpd" in slot:
            return VPD, struct.pack("<I", slot["vpd"])
        bits, head = (STRING, struct.pack("<I", self.strings.add(value, 8))) if slot.get("pooled") else (0, value)
        if variable := slot.get("variable"):
            return bits | VARIABLE, VARIABLE_HEAD.pack(
                self.strings.add(encode("text", variable["name"])),
                self.image.add(head, 8),
                self.guid_index(variable["guid"]),
                variable.get("offset", 0),
                variable.get("attributes", 0),
                variable.get("lock", False),
                0,
            )
        return bits, head

    def finish(self):
        image, skus = self.image, self.table.get("skus", [0])
        tables = [
            image.add(bytes(4 * len(self.entries))),
            image.add(pack_all("<IHH", self.ex_map)),
            image.add(b"".join(guid.bytes_le for guid in self.guids)),
            image.add(self.strings, 8),
            image.add(pack_all("<H", zip(self.sizes))),
            image.add(bytes([len(skus), *skus])),
            image.add(pack_all("<II", self.names)) if self.names else 0,
        ]
        in_memory = Area(image)
        for index, size in self.zeroed:
            self.entries[index] |= in_memory.add(bytes(size), 8)
        if len(in_memory) > BOOLEAN:
            raise ValueError("the database is too large for its offsets")

        struct.pack_into(f"<{len(self.entries)}I", image, tables[0], *self.entries)
        lengths = len(image), len(in_memory) - len(image)
        counts = len(self.entries), len(self.ex_map), len(self.guids)
        HEADER.pack_into(image, 0, SIGNATURE.bytes_le, VERSION, *lengths, *tables, *counts, self.table.get("sku", 0), 0)
        return bytes(image)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("table", type=Path)
    parser.add_argument("database", type=Path)
    arguments = parser.parse_args()

    where = arguments.table
    try:
        table = tomllib.loads(arguments.table.read_text(encoding="utf-8"))
        database = Database(table)
        for token in table["token"]:
            where = f"{arguments.table}: {token.get('name')}"
            database.add_token(token)
        where = arguments.table
        arguments.database.write_bytes(database.finish())
    except KeyError as error:
        sys.exit(f"{where}: {error} is missing or unknown")
    except (OSError, OverflowError, TypeError, ValueError, struct.error) as error:
        sys.exit(f"{where}: {error}")


if __name__ == "__main__":
    main()
