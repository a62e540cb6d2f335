"""The names and journals of a replacement's side files, as the shell makes them."""


def skeleton(character):
    """What every volume that ignores case makes of a character of a name, as the keys of side files see it."""
    folded = {"\u0131": "I", "\u017f": "S", "\u212a": "K"}.get(character, character)
    return ord(folded.upper()) if folded.isascii() else 0x80


def side_files_of(name, slot=0, committed=None):
    """The journal, new contents and old file of a replacement of `name`, and the journal's text as it is written."""
    key = 0xCBF29CE484222325
    for byte in [slot] + [b for c in name for b in (skeleton(c) & 0xFF, skeleton(c) >> 8)]:
        key = ((key ^ byte) * 0x100000001B3) % 2**64
    journal = b"ORVXREPL\x01\x00" + len(name).to_bytes(2, "little") + b"a stamp!" + name.encode("utf-16-le")
    if committed is not None:
        journal += b"ORVXDONE" + committed.to_bytes(8, "little")
    return [f"~{key:016X}.~{kind}" for kind in "jno"], journal
