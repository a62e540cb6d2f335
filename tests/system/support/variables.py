r"""The board's variable store as a dictionary. board/core/variable_file.h gives the format.

    board.variables["BootNext"] = b"\1\0"                  a name alone is one of the standard's global variables
    board.variables["Fdt", vendor] = Variable(data, 3)     the attributes are 7 (NV, BS, RT) unless given
    board.variables["BootOrder"] == b"\0\0"                and .attributes; `in`, `del` and iteration work too
"""
import struct
import uuid
import zlib
from collections.abc import MutableMapping

GLOBAL_VARIABLE = "8be4df61-93ca-11d2-aa0d-00e098032b8c"
SIGNATURE = b"ORVIXNV1"
HEADER = struct.Struct("<16sIII")


class Variable(bytes):
    def __new__(cls, data, attributes=7):
        variable = super().__new__(cls, data)
        variable.attributes = attributes
        return variable


def full_key(key):
    name, vendor = (key, GLOBAL_VARIABLE) if isinstance(key, str) else key
    return name, str(vendor).lower()


class VariableStore(MutableMapping):
    def __init__(self, path):
        self.path = path

    def load(self):
        content = self.path.read_bytes() if self.path.exists() else b""
        assert not content or (content.startswith(SIGNATURE) and content[-4:] == checksum(content[:-4]))
        variables, position = {}, len(SIGNATURE)
        while position < len(content) - 4:
            vendor, attributes, name_length, size = HEADER.unpack_from(content, position)
            name_start = position + HEADER.size
            data_start = name_start + 2 * name_length
            position = data_start + size
            key = content[name_start:data_start].decode("utf-16-le"), str(uuid.UUID(bytes_le=vendor))
            variables[key] = Variable(content[data_start:position], attributes)
        return variables

    def save(self, variables):
        content = SIGNATURE
        for (name, vendor), data in variables.items():
            content += HEADER.pack(uuid.UUID(vendor).bytes_le, getattr(data, "attributes", 7), len(name), len(data))
            content += name.encode("utf-16-le") + data
        self.path.write_bytes(content + checksum(content))

    def __getitem__(self, key):
        return self.load()[full_key(key)]

    def __setitem__(self, key, data):
        self.save({**self.load(), full_key(key): data})

    def __delitem__(self, key):
        variables = self.load()
        del variables[full_key(key)]
        self.save(variables)

    def __iter__(self):
        return iter(self.load())

    def __len__(self):
        return len(self.load())


def checksum(content):
    return struct.pack("<I", zlib.crc32(content))


def as_before_or_after(before, after, now, keys=None):
    """The variables, of those named or else of all in `before` and `after`, that the store `now` has neither as in
    `before` nor as in `after`: those lost or half-written by a run that failed between the two. Each store is as
    load() gives it."""
    def state(store, key):
        return (store[key], store[key].attributes) if key in store else None

    keys = {*before, *after} if keys is None else map(full_key, keys)
    return sorted(key for key in keys if state(now, key) not in (state(before, key), state(after, key)))
