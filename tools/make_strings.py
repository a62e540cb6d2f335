#!/usr/bin/python3
"""Compiles message tables (*.strings) and help pages (*.help) into HII string packages and a header of their ids.

A table is UTF-8 text. A message begins in the first column; everything indented continues it.

    # The first language is the default. With no such line a package has: language en-US "english"
    language en-US "English"
    language fr-FR "Français"

    TooManyArguments  "%H%s%N: Too many arguments\\r\\n"
    Prompt = 2        "%E%s\\\\> %N"           # keeps the id 2
    Continue          "Continue"
               fr-FR  "Continuer"             # an untranslated message has its default text in every language
    Usage             "Adjacent texts "
                      "are joined.\\r\\n"
    CpHelp = 41                               # no text: fixes the id of the page cp.help

The escapes are \\r \\n \\t \\" \\\\ and \\uXXXX. Message `Name` becomes the constant `msg::kName`, and the page
`set_var.help` becomes `msg::kSetVarHelp`. Id 1 is the language's own name; messages without an id take the lowest
free ones. Several files may make one package, and may repeat a message if they agree on it.
"""

import argparse
import itertools
import re
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

DEFAULT_LANGUAGES = {"en-US": "english"}
DEFAULT = ""  # stands for the package's first language, which another file may name
LANGUAGE_NAME_ID = 1
LAST_ID = 0xFFFF
RESERVED_NAMES = {"Packages", "LanguageName"}

PACKAGE_STRINGS = 0x04
MAX_PACKAGE_LENGTH = 0xFFFFFF
BLOCK_END, BLOCK_STRING_UCS2 = 0x00, 0x14

TOKEN = re.compile(r'\s+|#.*|(?P<token>"(?:[^"\\]|\\.)*"|=|[\w-]+)|(?P<stray>.)')
ESCAPES = {"r": "\r", "n": "\n", "t": "\t", '"': '"', "\\": "\\"}


class SourceError(Exception):
    def __init__(self, where, problem):
        super().__init__(f"{where}: error: {problem}")


@dataclass
class Message:
    name: str
    where: str
    id: int | None = None
    texts: dict = field(default_factory=dict)


def read_lines(path):
    try:
        return path.read_text(encoding="utf-8").removesuffix("\n").split("\n")
    except UnicodeDecodeError:
        raise SourceError(path, "not UTF-8 text") from None


def entries(path):
    """Yields (place, tokens) for each line that begins in the first column, with the lines that continue it."""
    where, tokens = None, []
    for number, line in enumerate(read_lines(path), 1):
        for match in TOKEN.finditer(line):
            if match["stray"]:
                raise SourceError(f"{path}:{number}", f"unexpected {match['stray']}")
            if not match["token"]:
                continue
            if match.start() == 0 or not tokens:
                if tokens:
                    yield where, tokens
                where, tokens = f"{path}:{number}", []
            tokens.append(match["token"])
    if tokens:
        yield where, tokens


def unquote(token, where):
    def replace(match):
        escape = match[1]
        if len(escape) > 1:
            return chr(int(escape[1:], 16))
        if escape not in ESCAPES:
            raise SourceError(where, f"unknown escape \\{escape}")
        return ESCAPES[escape]

    return re.sub(r"\\(u[0-9A-Fa-f]{4}|.)", replace, token[1:-1])


def parse_message(where, tokens):
    name, *rest = tokens
    message = Message(name, where)
    if rest[:1] == ["="]:
        if len(rest) < 2 or not re.fullmatch(r"[1-9][0-9]*|0x[0-9A-Fa-f]+", rest[1]):
            raise SourceError(where, "a number must follow =")
        message.id, rest = int(rest[1], 0), rest[2:]
    language = DEFAULT
    for token, following in itertools.zip_longest(rest, rest[1:], fillvalue=""):
        if token.startswith('"'):
            message.texts[language] = message.texts.get(language, "") + unquote(token, where)
        elif token in message.texts or not following.startswith('"'):
            raise SourceError(where, f"expected one text after {token}")
        else:
            language = token
    return message


def parse_help_page(path):
    lines = read_lines(path)
    if not re.fullmatch(r'\.TH \S+ 0 ".*"', lines[0]):
        raise SourceError(f"{path}:1", 'a help page begins with: .TH command 0 "summary"')
    name = "".join(word.capitalize() for word in path.stem.split("_")) + "Help"
    return Message(name, f"{path}:1", texts={DEFAULT: "".join(line + "\r\n" for line in lines)})


class Package:
    def __init__(self, paths):
        self.languages = {}
        self.messages = {}
        found = [message for path in sorted(paths) for message in self._read(path)]
        self.languages = self.languages or DEFAULT_LANGUAGES
        self.default = next(iter(self.languages))
        for message in found:
            self._add(message)
        self._number()

    def _read(self, path):
        if path.suffix == ".help":
            yield parse_help_page(path)
            return
        for where, tokens in entries(path):
            if tokens[0] != "language":
                yield parse_message(where, tokens)
            elif len(tokens) == 3 and tokens[2].startswith('"'):
                self.languages.setdefault(tokens[1], unquote(tokens[2], where))
            else:
                raise SourceError(where, 'expected: language code "name"')

    def _add(self, new):
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", new.name) or new.name in RESERVED_NAMES:
            raise SourceError(new.where, f"{new.name} can't be a message's name")
        message = self.messages.setdefault(new.name, Message(new.name, new.where))
        if new.id is not None:
            if message.id not in (None, new.id):
                raise SourceError(new.where, f"{new.name} has another id at {message.where}")
            message.id = new.id
        for language, text in new.texts.items():
            language = language or self.default
            if language not in self.languages:
                raise SourceError(new.where, f"unknown language {language}")
            if any(not 0 < ord(c) <= 0xFFFF or 0xD800 <= ord(c) <= 0xDFFF for c in text):
                raise SourceError(new.where, f"{new.name} holds a character that UCS-2 text can't")
            if message.texts.setdefault(language, text) != text:
                raise SourceError(new.where, f"{new.name} has another text at {message.where}")

    def _number(self):
        self.by_id = {LANGUAGE_NAME_ID: Message("LanguageName", "", LANGUAGE_NAME_ID, self.languages)}
        free_ids = (id for id in itertools.count(1) if id not in self.by_id)
        for message in sorted(self.messages.values(), key=lambda message: message.id is None):
            id = next(free_ids) if message.id is None else message.id
            if self.default not in message.texts:
                raise SourceError(message.where, f"{message.name} has no {self.default} text")
            if not 0 < id <= LAST_ID:
                raise SourceError(message.where, f"the id {id} is out of range")
            if self.by_id.setdefault(id, message) is not message:
                raise SourceError(message.where, f"the id {id} belongs to {self.by_id[id].name}")

    def encode(self, language):
        """The string package of one language."""
        blocks = bytearray()
        # Not every firmware's database knows the blocks that skip ids, so an unused id holds an empty string.
        for id in range(1, max(self.by_id) + 1):
            texts = self.by_id[id].texts if id in self.by_id else {self.default: ""}
            blocks += bytes([BLOCK_STRING_UCS2]) + (texts.get(language, texts[self.default]) + "\0").encode("utf-16-le")
        blocks.append(BLOCK_END)
        header = struct.Struct(f"<III32xH{len(language) + 1}s")
        length = header.size + len(blocks)
        if length > MAX_PACKAGE_LENGTH:
            raise SourceError(language, "the package is too long")
        fields = (PACKAGE_STRINGS << 24 | length, header.size, header.size, LANGUAGE_NAME_ID, language.encode())
        return header.pack(*fields) + blocks


def in_namespace(namespace, body):
    return f"namespace {namespace} {{\n\n{body}\n}}\n"


def header_text(package, namespace):
    messages = sorted(package.by_id.items())
    constants = "".join(f"inline constexpr EFI_STRING_ID k{message.name} = {id};\n" for id, message in messages)
    body = f"// One string package per language.\nextern const std::span<const UINT8> kPackages;\n\n{constants}"
    includes = '#pragma once\n\n#include <span>\n\n#include "uefi/hii.h"\n\n'
    return "// Generated by tools/make_strings.py.\n" + includes + in_namespace(namespace, body)


def source_text(package, namespace, header):
    data = b"".join(package.encode(language) for language in package.languages)
    rows = "".join("  " + ",".join(map(str, data[at : at + 32])) + ",\n" for at in range(0, len(data), 32))
    body = f"static constexpr UINT8 kBytes[] = {{\n{rows}}};\n"
    body += "constinit const std::span<const UINT8> kPackages = kBytes;\n"
    return f'// Generated by tools/make_strings.py.\n#include "{header.name}"\n\n' + in_namespace(namespace, body)


def write_if_changed(path, text):
    """Leaves an unchanged file's time alone, so that rewording a message recompiles none of its users."""
    if not path.exists() or path.read_text() != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--namespace", required=True, help="where the constants go, such as shell::msg")
    parser.add_argument("--header", required=True, type=Path, help="the header to write; the .cpp goes beside it")
    parser.add_argument("sources", nargs="*", type=Path)
    options = parser.parse_args()
    try:
        package = Package(options.sources)
        source = source_text(package, options.namespace, options.header)
    except SourceError as error:
        sys.exit(str(error))
    write_if_changed(options.header, header_text(package, options.namespace))
    write_if_changed(options.header.with_suffix(".cpp"), source)


if __name__ == "__main__":
    main()
