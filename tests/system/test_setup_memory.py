"""The setup pages and memory: going in and out takes no more the thousandth time than the third, and whichever
allocation fails on a visit, the machine goes on without a crash, a leak or a lost variable."""
import re
import struct

import pytest
from support import Key, failing_allocations
from support.boot import file, option, order, partition
from support.ip4 import SETTINGS
from support.iscsi import CONNECTION, INITIATOR, PORT_NAME
from support.network import BOARD, MASK
from support.pages import choose, open_front_page
from support.sweep import START_UP_ASSERTIONS, allocations_of, stopped_at_start_up
from support.variables import as_before_or_after, full_key

NETWORK_DEVICE = ["Device Manager", "Network Device List", "MAC:"]
MAINTENANCE = ["Boot Maintenance Manager"]
COMMIT = "Commit Changes and Exit"
# Names the pages that the boot manager reserves at each start, and goes when there is no memory for them.
PERFORMANCE_PAGES = "PerfDataMemAddr", "76b6bdfa-2acd-4462-9e3f-cb58c969d937"
WITNESS = partition() + file(r"\BootWitness.efi")
# The drivers that can be unloaded, by the end of their file's name, in the order of the usage records.
UNLOADABLE = {"Diskwire": "E8B07A35C412", "Formview": "5D90E2B86F34", "Netquad": "745CBB015FFF",
              "Tagwright": "08519BC439DF"}


class Recorder:
    """A screen that remembers the keys, so that they can be repeated at full speed."""

    def __init__(self, screen):
        self.screen, self.keys = screen, ""

    def __getattr__(self, name):
        return getattr(self.screen, name)

    def press(self, *keys):
        self.keys += "".join(keys)
        self.screen.press(*keys)

    def take(self):
        keys, self.keys = self.keys, ""
        return keys


class Press(str):
    """Keys, in a list of steps whose plain texts are rows to choose."""


def follow(screen, steps):
    for step in steps:
        screen.press(step) if isinstance(step, Press) else choose(screen, step)


def find_keys(board, way, entries, mark):
    """The keys of the way and a first visit, and those of every further visit."""
    screen = Recorder(open_front_page(board))

    def visit():
        choose(screen, *entries)
        assert mark in screen.text
        for _ in entries:
            screen.press(Key.ESC)
        return screen.take()

    choose(screen, *way)
    return visit(), visit()


# Each of the pages that the front page leads to makes it start anew.
PAGES = {
    "boot manager": ([], ["Boot Manager"], "Boot Option Menu"),
    "device manager": ([], NETWORK_DEVICE, "VLAN Configuration"),
    "driver health": (["Device Manager"], ["not healthy"], "Repair All"),
    "maintenance": ([], [*MAINTENANCE, "Boot Options", "Change Boot Order"], "Change the order"),
    "consoles": (MAINTENANCE, ["Console Options", "Console Input"], "Discard Changes"),
    "file explorer": (MAINTENANCE, ["Boot From File"], "NO VOLUME LABEL"),
    "IPv4": (NETWORK_DEVICE, ["IPv4 Network Configuration"], "Save Changes and Exit"),
    "VLAN": (NETWORK_DEVICE, ["VLAN Configuration", "Enter Configuration Menu"], "Configured VLAN List"),
}


@pytest.mark.release
@pytest.mark.parametrize("page", PAGES)
def test_visits_do_not_grow_memory(board, page):
    def peaks_after(visits):
        board.variables["OsIndications"] = request_for_setup
        assert board.boot(first + further * visits).text.count(mark) > visits
        return {record["image"]: record["peak_pool_bytes"] for record in board.usage}

    board.options += ["--net", "user"]
    board.add_driver("AilingDriver")
    way, entries, mark = PAGES[page]
    first, further = find_keys(board, way, entries, mark)
    request_for_setup = (1).to_bytes(8, "little")
    assert peaks_after(3) == peaks_after(1000)


def typed(text):
    return Press(text + Key.ENTER)


# The way from the front page, the steps of a visit, what shows at its end and the variables that it changes. The way
# None is that of the boot to the front page, whose allocations fail too.
VISITS = {
    "front page": (None, ["<English>", Press(Key.DOWN + Key.ENTER)], "Maintenance du démarrage", ["PlatformLang"]),
    "boot manager": ([], ["Boot Manager", "Loader 2"], "booted 0002: fail", []),
    "device manager": ([], NETWORK_DEVICE, "VLAN Configuration", []),
    "driver health": (["Device Manager"], ["not healthy", "Mild"], "Healthy", []),
    "boot order": (MAINTENANCE, ["Boot Options", "Change Boot Order", "Change the order", Press("-" + Key.ENTER),
                                 COMMIT], "Delete Boot Option", ["BootOrder"]),
    "boot option": (MAINTENANCE, ["Boot Options", "Add Boot Option", "NO VOLUME LABEL", "BootWitness.efi",
                                  "Input the description", typed("Added one"), COMMIT], "Boot Options", ["BootOrder"]),
    "deleted option": (MAINTENANCE, ["Boot Options", "Delete Boot Option", "Loader 1", COMMIT], "Boot Options",
                       ["BootOrder", "Boot0001"]),
    "driver option": (MAINTENANCE, ["Driver Options", "Add Driver Option", "Add Driver Option Using File",
                                    "NO VOLUME LABEL", "BootWitness.efi", "Input the description", typed("Added one"),
                                    COMMIT], "Driver Options", ["DriverOrder"]),
    "consoles": (MAINTENANCE, ["Console Options", "Console Standard Error", "[X]", COMMIT], "Console Input",
                 ["ErrOut"]),
    "time out": (MAINTENANCE, ["Set Time Out Value", "Auto Boot Time-out", typed("3"), COMMIT], "Reset System",
                 ["Timeout"]),
    "boot next": (MAINTENANCE, ["Set Boot Next Value", "Boot Next Value", Press(Key.UP + Key.ENTER), COMMIT],
                  "Reset System", ["BootNext"]),
    "file explorer": (MAINTENANCE, ["Boot From File", "NO VOLUME LABEL"], "BootWitness.efi", []),
    # Each setting is stored as it is set, so a gateway would be a second change.
    "IPv4": (NETWORK_DEVICE, ["IPv4 Network Configuration", "Configured", "Local IP Address", typed(BOARD),
                              "Local NetMask", typed(MASK), "Local Gateway", typed("0.0.0.0"), "Save Changes and Exit"],
             "VLAN Configuration", [SETTINGS]),
    "VLAN": (NETWORK_DEVICE, ["VLAN Configuration", "Enter Configuration Menu", "VLAN ID ", typed("10"), "Priority ",
                              typed("3"), "Add VLAN", "VLAN ID:", "Remove VLAN"], "Configured VLAN List", []),
    "iSCSI": (["Device Manager"], ["iSCSI Configuration", "iSCSI Initiator Name", typed(INITIATOR), f"Port {PORT_NAME}",
                                   "Enable DHCP", "Save Changes"], "Get target info via DHCP", [CONNECTION]),
}


def unload_in_the_shell(board, screen):
    """Leaves the pages and boots on to the shell, whose startup.nsh will unload the drivers that can be: the run then
    fails if they hold anything."""
    for _ in range(10):
        if "Continue" in screen.text:
            break
        screen.press(" " if "Press any key" in screen.text else "n" if "exit?" in screen.text else Key.ESC)
    choose(screen, "Continue")
    screen.wait_for_prompt()
    screen.command(r"dh -p LoadedImage >a FS0:\images.txt")
    images = board.read_text("images.txt")
    handles = (re.search(rf"^(\w+): .*{end}", images, re.MULTILINE)[1] for end in UNLOADABLE.values())
    board.write("startup.nsh", "".join(f"unload -n {handle}\r\n" for handle in handles))


@pytest.mark.parametrize("page", VISITS)
def test_a_failed_allocation_on_a_visit(board, page):
    way, steps, mark, changes = VISITS[page]
    board.options += ["--net", "user"]
    board.add_driver("AilingDriver")
    board.add_image("BootWitness")
    for number, arguments in (1, "never"), (2, "fail"):
        board.variables[f"Boot000{number}"] = option(WITNESS, f"Loader {number}", arguments)
    board.variables["BootOrder"] = order(1, 2)
    choose(open_front_page(board), "Boot Manager")  # Which makes the options for the shell and the disk.
    screen = Recorder(open_front_page(board))
    before = board.variables.load()
    follow(screen, way or ())
    to_the_page = screen.take()
    follow(screen, steps)
    assert mark in screen.text
    visit = screen.take()
    unload_in_the_shell(board, screen)
    leave = screen.take()

    def boot(keys, *options):
        board.variables.save(before)
        board.variables["OsIndications"] = struct.pack("<Q", 1)
        return board.boot(keys, options=options, status=None, tolerate=START_UP_ASSERTIONS if way is None else None)

    def allocations(keys):
        boot(keys)
        return allocations_of(board)

    first = 0 if way is None else allocations(to_the_page)
    last, after = allocations(to_the_page + visit), board.variables.load()
    assert as_before_or_after(before, before, after, changes) == sorted(map(full_key, changes))
    boot(to_the_page + visit + leave)
    assert [image["image"] for image in board.usage if image["state"] == "unloaded"] == [*UNLOADABLE]
    for nth in failing_allocations(first + 1, last + 1, 10):
        run = boot(to_the_page + visit + leave, "--fail-alloc", nth)
        now = board.variables.load()
        # Once a page fails, the keys that remain go elsewhere, and may change other variables.
        wrong = as_before_or_after(before, after, now, changes), {*before} & {*after} - {*now, PERFORMANCE_PAGES}
        assert stopped_at_start_up(run) or wrong == ([], set()), nth
