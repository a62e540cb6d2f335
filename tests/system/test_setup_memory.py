"""Going in and out of the setup pages takes no more memory the thousandth time than the third."""
import pytest
from support import Key
from support.pages import choose, open_front_page

NETWORK_DEVICE = ["Device Manager", "Network Device List", "MAC:"]
MAINTENANCE = ["Boot Maintenance Manager"]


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
