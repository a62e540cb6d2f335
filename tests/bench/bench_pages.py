"""A typical run of the images behind the setup pages, for their peak pool: each page that a healthy board shows, then
the shell.

It yields no figure of its own; the harness takes the images' records into its table.
"""
import contextlib

from harness import record_usage
from support import Board, Key
from support.pages import choose, open_front_page

NETWORK_DEVICE = ("Device Manager", "Network Device List", "MAC:")
MAINTENANCE = ("Boot Maintenance Manager",)
# The entries that lead from the front page to a page, and a text that shows it.
PAGES = (
    (("Boot Manager",), "Boot Option Menu"),
    ((*NETWORK_DEVICE, "IPv4 Network Configuration"), "Save Changes and Exit"),
    ((*NETWORK_DEVICE, "VLAN Configuration", "Enter Configuration Menu"), "Configured VLAN List"),
    ((*MAINTENANCE, "Boot Options", "Change Boot Order"), "Change the order"),
    ((*MAINTENANCE, "Console Options", "Console Input"), "Discard Changes"),
    ((*MAINTENANCE, "Boot From File"), "NO VOLUME LABEL"),
)


def measure(folder):
    quiet = contextlib.redirect_stdout(None)  # A board shows its screen when it is stopped.
    with quiet, Board(folder, "release") as board:
        board.options += ["--net", "user"]
        screen = open_front_page(board)
        for entries, mark in PAGES:
            choose(screen, *entries)
            screen.wait_for(mark)
            for _ in entries:
                screen.press(Key.ESC)
            screen.wait_for("Select Language")
        choose(screen, "Continue")
        screen.wait_for_prompt()
        screen.command("ver")
        screen.send("reset -s\r")
        screen.wait_for_exit()
    record_usage(board.usage)
    yield from ()
