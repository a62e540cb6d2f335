"""From power-on to a loader: the countdown, the boot manager's variables, and the order in which options are tried."""
import re
import struct

import pytest
from support import Variable, failing_allocations
from support.boot import (ACTIVE, APPLICATION, FORCE_RECONNECT, TERMINAL, descriptions, disk, file, guid, hot_key, node, option,
                          order, partition, path)
from support.ip4 import SETTINGS
from support.iscsi import CHAP, CONNECTION, NAME_VENDOR
from support.sweep import DRIVERS, START_UP_ASSERTIONS, allocations_of, stopped_at_start_up
from support.variables import GLOBAL_VARIABLE, as_before_or_after

ENTER = "\r"
WITNESS = partition() + file(r"\BootWitness.efi")
SHELL_FILE = node(4, 6, guid("36465793-69f5-4f23-99b4-0aaf0173606e"))
ABSENT_DEVICE = node(1, 4, bytes(16))
STORE_CAPACITY = 16 << 20


def store_witnesses(board, **words):
    """Options for the witness, by variable name; they become BootOrder too."""
    board.add_image("BootWitness")
    for name, arguments in words.items():
        board.variables[name] = option(WITNESS, name, arguments)
    board.variables["BootOrder"] = order(*(int(name[4:], 16) for name in words))


def booted(run):
    return re.findall(r"^booted (\w+):", run.text, re.MULTILINE)


def footprint(name, data):
    return len(guid(GLOBAL_VARIABLE)) + 2 * (len(name) + 1) + len(data)


def private(board, name):
    (value,) = (board.variables[key] for key in board.variables if key[0] == name)
    return value


@pytest.mark.both_boards
def test_an_empty_store_leads_to_the_shell_and_is_filled_once(board):
    board.add_disk(4096)
    run = board.boot("\r\rver\rreset -s\r")
    assert "UEFI Interactive Shell" in run.text.partition("> ver")[2]
    assert descriptions(board.variables) == ["EFI Hard Drive", "EFI Hard Drive 1", "EFI Internal Shell"]
    for name in ("ConIn", "ConOut", "ErrOut"):
        assert board.variables[name] == path(TERMINAL)
    assert (board.variables["Lang"], board.variables["PlatformLang"]) == (b"eng\0", b"en-US\0")

    first = dict(board.variables)
    board.variables["Timeout"] = order(3)
    assert "Shell>" in board.boot("\r\rreset -s\r")
    assert dict(board.variables) == first
    assert board.variables["Timeout"] == order(10)


def test_the_countdown_runs_out_without_a_key(board):
    store_witnesses(board, Boot0001="off")
    run = board.boot()
    assert re.findall(r"show the Boot Menu in (\d+) seconds", run.text) == list("9876543210")
    assert booted(run) == ["0001"]


def test_options_are_tried_in_order_and_what_cannot_boot_is_passed_over(board):
    store_witnesses(board, Boot000A="fail", Boot0002="off", Boot0003="never")
    board.variables["Boot0004"] = option(WITNESS, "inactive", "off", attributes=0)
    board.variables["Boot0005"] = option(partition() + file(r"\missing.efi"))
    board.variables["Boot0006"] = b"\1\0\0\0\xff\xffdamaged"
    board.variables["Boot0007"] = option(node(5, 1, b"\2\0\0\0\0"), "legacy")
    board.variables["BootOrder"] = order(4, 5, 6, 7, 8, 0xA, 2, 3)
    assert booted(board.boot(ENTER)) == ["000A", "0002"]


@pytest.mark.parametrize("boot_next, expected", [
    (order(2), ["0002", "0001"]),
    (order(9), ["0001"]),
    (b"\2", ["0001"]),
    (Variable(order(2), 3), ["0002", "0001"]),
], ids=["sound", "dangling", "one byte", "other attributes"])
def test_boot_next_goes_first_and_only_once(board, boot_next, expected):
    store_witnesses(board, Boot0001="off", Boot0002="fail")
    board.variables["BootNext"] = boot_next
    assert booted(board.boot(ENTER)) == expected
    assert "BootNext" not in board.variables


@pytest.mark.parametrize("boot_next, expected", [(None, ["0002"]), (order(1), ["0001"])], ids=["order", "next"])
def test_an_application_boots_only_when_it_is_asked_for(board, boot_next, expected):
    store_witnesses(board, Boot0001="off", Boot0002="off")
    board.variables["Boot0001"] = option(WITNESS, "tool", "off", attributes=ACTIVE | APPLICATION)
    if boot_next is not None:
        board.variables["BootNext"] = boot_next
    assert booted(board.boot(ENTER)) == expected


@pytest.mark.parametrize("words, expected", [("ok", ["0002", "0002"]), ("fail", ["0002", "0001", "0001"])])
def test_continuing_from_the_front_page_retries_boot_next_only_after_a_success(board, words, expected):
    store_witnesses(board, Boot0001="fail")
    board.variables["Boot0002"] = option(WITNESS, "next", words)
    board.variables["BootNext"] = order(2)
    assert booted(board.boot(ENTER * 2)) == expected


def test_a_request_for_setup_skips_the_countdown_and_is_cleared(board):
    store_witnesses(board, Boot0001="off")
    board.variables["OsIndications"] = struct.pack("<Q", 9)
    assert "Press ENTER to boot now" not in board.boot()
    assert board.variables["OsIndications"] == struct.pack("<Q", 8)


def test_driver_options_start_before_the_boot_and_may_ask_for_a_reconnection(board):
    store_witnesses(board, Boot0001="off")
    board.add_image("BootWitnessDriver")
    board.variables["ConOut"] = path(TERMINAL)
    volume = disk() + node(4, 1, volume_node(board))
    driver = volume + file(r"\BootWitnessDriver.efi")
    board.variables["Driver0000"] = option(driver, arguments="second")
    board.variables["Driver0001"] = option(driver, arguments="first")
    board.variables["Driver0002"] = option(driver, arguments="inactive", attributes=0)
    board.variables["Driver0003"] = option(volume + file(r"\BootWitness.efi"), "an application", "off")
    board.variables["Driver0004"] = option(volume + file(r"\missing.efi"), attributes=ACTIVE | FORCE_RECONNECT)
    board.variables["DriverOrder"] = order(1, 2, 3, 4, 5, 0)
    run = board.boot(ENTER)
    assert re.findall(r"(?:driver|booted \w+): (\w+)", run.text) == ["first", "second", "off"]


def volume_node(board):
    """The data of the partition's true node, which one boot leaves in the cache of partitions."""
    board.boot(ENTER)
    return private(board, "HDDP")[len(disk()) + 4:-4]


def test_a_short_form_finds_its_own_partition_and_is_cached_latest_first(board):
    store_witnesses(board, Boot0001="off")
    board.add_volume().write("other.efi", board.read("BootWitness.efi"))
    board.variables["Boot0002"] = option(partition(number=2) + file(r"\BootWitness.efi"), arguments="off")
    board.variables["Boot0003"] = option(partition(port=1) + file(r"\other.efi"), arguments="fail")
    board.variables["BootOrder"] = order(2, 3, 1)
    assert booted(board.boot(ENTER)) == ["0003", "0001"]
    cache = private(board, "HDDP")
    assert cache.startswith(disk(0)) and cache.count(disk(0)) == cache.count(disk(1)) == 1

    board.variables[next(key for key in board.variables if key[0] == "HDDP")] = Variable(cache[:-2], 3)
    assert booted(board.boot(ENTER)) == ["0003", "0001"]
    assert private(board, "HDDP") == cache


@pytest.mark.release
def test_a_disk_boots_the_default_file_of_removable_media(board):
    board.add_image("BootWitnessDriver", "EFI/BOOT/BOOTX64.EFI")
    board.add_volume().write("EFI/BOOT/BOOTX64.EFI", board.image("BootWitness").read_bytes())
    run = board.boot("\r\rreset -s\r")
    assert booted(run) == ["0001"] and "driver:" not in run and "Shell>" in run


def test_a_shell_that_has_moved_is_found_and_gets_its_arguments(board):
    board.variables["Boot0000"] = option(ABSENT_DEVICE + SHELL_FILE, "Old", "Shell.efi -nostartup echo found me")
    board.variables["BootOrder"] = order(0)
    assert "found me" in board.boot(ENTER).lines
    assert descriptions(board.variables) == ["Old", "EFI Internal Shell"]


@pytest.mark.parametrize("keys, expected", [("x", "0003"), ("s", "0001"), ("t", "0001"), ("z", "0001")],
                         ids=["the higher number wins", "stale", "cut short", "no hot key"])
def test_a_hot_key_boots_its_option(board, keys, expected):
    store_witnesses(board, Boot0001="off", Boot0002="off", Boot0003="off")
    second, third = board.variables["Boot0002"], board.variables["Boot0003"]
    board.variables["Key000A"] = hot_key(3, third, "x")
    board.variables["Key0001"] = hot_key(2, second, "x")
    board.variables["Key0002"] = hot_key(2, third, "s")
    board.variables["Key0003"] = hot_key(2, second, "tu")[:-4]
    board.variables["Key0004"] = hot_key(2, second, "")
    board.variables["Key000b"] = hot_key(2, second, "z")
    assert booted(board.boot(keys + ENTER)) == [expected]


def test_enumeration_speaks_the_users_language_and_clears_up(board):
    board.variables["PlatformLang"] = b"fr-FR"
    board.variables["Boot0001"] = b"\1\0\0\0\4\0"
    board.variables["BootOrder"] = order(0, 1) + b"\7"
    board.boot("\r\rreset -s\r")
    assert descriptions(board.variables) == ["fr-FR: EFI Hard Drive", "EFI Internal Shell"]


@pytest.mark.parametrize("name, stored, kept", [
    ("OsIndications", struct.pack("<Q", 8), struct.pack("<Q", 8)),
    ("OsIndications", struct.pack("<Q", 2), None),
    ("OsIndications", Variable(struct.pack("<Q", 1), 3), None),
    ("OsIndications", b"\1\0\0\0", None),
    ("OsIndications", b"\1" * 16, b"\1" * 16),
    ("ConOut", TERMINAL, path(TERMINAL)),
    ("ConOut", path(ABSENT_DEVICE, TERMINAL), path(TERMINAL)),
    ("ConOut", path(ABSENT_DEVICE), None),
    ("ConIn", path(node(3, 15, b"\xff" * 7), TERMINAL), path(node(3, 15, b"\xff" * 7), TERMINAL)),
    ("Lang", b"fra\0", b"fra\0"),
    ("Lang", b"e", b"eng\0"),
    ("PlatformLang", b"fr\0", b"fr\0"),
    ("PlatformLang", Variable(b"EN-US\0", 3), b"en-US\0"),
])
def test_variables_are_put_in_order(board, name, stored, kept):
    store_witnesses(board, Boot0001="off")
    board.variables[name] = stored
    assert booted(board.boot(ENTER)) == ["0001"]
    assert board.variables.get(name) == kept


@pytest.mark.parametrize("content", [b"\0", b"\xff" * 9, path(b""), path(b"", b""), path(node(4, 1, b""))], ids=bytes.hex)
@pytest.mark.parametrize("attributes", [3, 7])
def test_no_content_of_a_variable_stops_the_boot(board, content, attributes):
    board.options += ["--net", "user"]
    board.boot("\r\rreset -s\r")
    names = ("BootNext BootCurrent BootOptionSupport DriverOrder Driver0000 DriverFFFF Key0000 LangCodes "
             "PlatformLangCodes OsIndications OsIndicationsSupported")
    drivers = [SETTINGS, CONNECTION, CHAP, ("I_NAME", NAME_VENDOR), ("Fdt", "25a4fd4a-9703-4ba9-a190-b7c84efb3e57")]
    for key in [*board.variables, *names.split(), *drivers]:
        board.variables[key] = Variable(content, attributes)
    assert "Shell>" in board.boot("\r\rreset -s\r")


def test_a_full_variable_store_does_not_stop_the_boot(board):
    store_witnesses(board, Boot0001="off")
    stored = board.variables.load()
    room = STORE_CAPACITY - sum(footprint(name, data) for (name, _), data in stored.items())
    while room:
        name = f"Filler{len(stored):02}"
        share = min(room, STORE_CAPACITY // 16)
        stored[name, GLOBAL_VARIABLE] = bytes(share - footprint(name, b""))
        room -= share
    board.variables.save(stored)
    assert booted(board.boot(ENTER)) == ["0001"]
    assert board.variables.load() == stored


def test_running_out_of_memory_neither_halts_nor_loses_a_variable(board):
    def allocations_of_drivers():
        return sum(record["allocations"] for record in board.usage if not record["image"].startswith(("Shell", "BootWitness")))

    store_witnesses(board, Boot0001="off", Boot0002="off")
    board.boot(ENTER)  # The drivers allocate more once there is a language variable to read.
    board.type("")
    before_the_boot_manager = allocations_of_drivers()
    board.boot(ENTER)
    names = {key for key in board.variables if key[0] != "PerfDataMemAddr"}
    for nth in failing_allocations(before_the_boot_manager + 1, allocations_of_drivers(), 60):
        assert booted(board.boot(ENTER, options=["--fail-alloc", nth])), nth
        assert names <= set(board.variables), nth


def test_from_the_boot_manager_to_the_prompt_without_memory(board):
    """Whichever allocation fails after the drivers have started, the boot ends at the shell's prompt or in an error,
    and each variable is as it was or as a whole boot leaves it. A boot manager short of memory still starts the shell."""
    board.boot("\r\rreset -s\r")  # The first boot fills the store.
    board.type("")
    started, before = allocations_of(board, *DRIVERS), board.variables.load()
    board.boot("\r\r")
    after, by_drivers = board.variables.load(), allocations_of(board, *DRIVERS)
    # Where the performance records lie, which a boot without the memory for them cannot say.
    kept = [key for key in {*before, *after} if key[0] != "PerfDataMemAddr"]
    for nth in failing_allocations(started + 1, allocations_of(board) + 1, 60):
        board.variables.save(before)
        run = board.boot("\r\r", options=["--fail-alloc", nth], status=None, tolerate=START_UP_ASSERTIONS)
        assert "Shell>" in run or nth > by_drivers or stopped_at_start_up(run), nth
        assert as_before_or_after(before, after, board.variables.load(), kept) == [], nth
