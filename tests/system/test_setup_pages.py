"""The boot manager's setup pages on a terminal, by keys alone."""
import re
import struct

import pytest
from support import Key
from support.boot import ACTIVE, APPLICATION, TERMINAL, descriptions, file, guid, node, option, order, partition, path
from support.forms import HIGHLIGHT
from support.pages import choose, open_front_page

WITNESS = partition() + file(r"\BootWitness.efi")
COMMIT = "Commit Changes and Exit"


def store_witnesses(board, *words):
    board.add_image("BootWitness")
    for number, arguments in enumerate(words, 1):
        board.variables[f"Boot{number:04X}"] = option(WITNESS, f"Loader {number}", arguments)
    board.variables["BootOrder"] = order(*range(1, len(words) + 1))


def loaders(board):
    return [text for text in descriptions(board.variables) if not text.startswith("EFI")]


@pytest.mark.both_boards
def test_the_boot_manager_boots_the_chosen_option_and_pauses_after_a_failure(board):
    store_witnesses(board, "never", "fail", "off")
    board.variables["Boot0003"] = option(WITNESS, "Loader 3", "off", attributes=ACTIVE | APPLICATION)
    screen = open_front_page(board)
    choose(screen, "Boot Manager", "Loader 2")
    assert "booted 0002: fail" in screen and "Press any key to continue..." in screen
    screen.press(" ")
    choose(screen, "Boot Manager", "Loader 3")
    assert "booted 0003: off" in screen.wait_for_exit()
    assert loaders(board) == ["Loader 1", "Loader 2", "Loader 3"]


@pytest.mark.both_boards
def test_options_are_added_ordered_deleted_and_chosen_for_the_boot_after_a_reset(board):
    store_witnesses(board, "never", "never", "never")
    screen = open_front_page(board)
    choose(screen, "Boot Maintenance Manager", "Boot Options", "Change Boot Order", "Change the order")
    screen.press("-", Key.ENTER)
    choose(screen, COMMIT, "Delete Boot Option", "Loader 3", COMMIT)
    choose(screen, "Add Boot Option", "NO VOLUME LABEL", "BootWitness.efi", "Input the description")
    screen.press("Added one", Key.ENTER)
    choose(screen, "Input Optional Data")
    screen.press("off", Key.ENTER)
    choose(screen, COMMIT, "Set Boot Next Value", "Boot Next Value")
    screen.press(Key.UP, Key.ENTER)
    assert "<Added one>" in screen
    choose(screen, COMMIT, "Reset System")
    screen.wait_for("Press ENTER to boot now")
    screen.send(Key.ENTER)
    assert ": off" in screen.wait_for_exit()
    assert loaders(board) == ["Loader 2", "Loader 1", "Added one"]


def test_a_file_is_booted_and_the_manager_comes_back(board):
    board.add_image("Shell")
    screen = open_front_page(board)
    choose(screen, "Boot Maintenance Manager", "Boot From File", "NO VOLUME LABEL", "Shell.efi")
    screen.press(" ")
    screen.wait_for_prompt()
    screen.press("exit\r")
    screen.wait_for("Set Boot Next Value")


def highlighted(screen):
    """The texts of the statement column that are drawn highlighted."""
    return [line[3:50].strip() for row, line in enumerate(screen.lines[3:-4], 3)
            if screen.colors((3, row)) == HIGHLIGHT]


@pytest.mark.parametrize("way, tools", [
    (["Boot From File"], ["sub dir/", "A.EFI", "Shell.efi"]),
    (["Driver Options", "Add Driver Option", "Add Driver Option Using File"], ["sub dir/", "x/", "y/", "A.EFI"]),
], ids=["boot", "driver"])
def test_a_directory_that_is_opened_starts_on_its_first_entry(board, way, tools):
    # The entry that follows <.>, <..> and two more in the listing of Tools stands where <Tools> stood in that of EFI.
    board.write_all({"EFI/Apps/": b"", "EFI/Drivers/": b"", **{f"EFI/Tools/{name}": b"x" for name in tools}})
    screen = open_front_page(board)
    choose(screen, "Boot Maintenance Manager", *way, "NO VOLUME LABEL", "<EFI>")
    assert highlighted(screen) == ["<.>"]
    choose(screen, "<Tools>")
    assert highlighted(screen) == ["<.>"]
    screen.press(Key.ENTER)
    assert highlighted(screen) == ["<.>"] and "<sub dir>" in screen and "A.EFI" in screen


def test_a_console_is_taken_out_when_the_user_saves_on_leaving(board):
    screen = open_front_page(board)
    choose(screen, "Boot Maintenance Manager", "Console Options", "Console Standard Error", "[X]")
    screen.press(Key.ESC, Key.ESC, Key.ESC)
    screen.press("y")
    choose(screen, "Device Manager")
    assert "Devices List" in screen
    screen.press(Key.ESC)
    choose(screen, "Continue")
    screen.press(" reset -s\r")
    screen.wait_for_exit()
    assert "ErrOut" not in board.variables and board.variables["ConOut"] == path(TERMINAL)


def test_a_new_text_mode_asks_for_a_reset_before_the_boot(board):
    screen = open_front_page(board, size=(100, 31))
    choose(screen, "Boot Maintenance Manager", "Console Options", "Console Output Mode Select", "<80 x 25>")
    screen.press(Key.DOWN, Key.ENTER)
    choose(screen, COMMIT, "Go Back")
    screen.press(Key.ESC)
    choose(screen, "Continue")
    assert "Configuration changed. Reset to apply it Now." in screen


def test_the_pages_speak_the_language_chosen_on_the_front_page(board):
    screen = open_front_page(board)
    choose(screen, "<English>")
    screen.press(Key.DOWN, Key.ENTER)
    choose(screen, "Maintenance du démarrage", "Options de démarrage", "Changer l'ordre de démarrage")
    assert "Valider et quitter" in screen


def test_a_key_during_the_countdown_opens_the_front_page(board):
    board.variables["Timeout"] = struct.pack("<H", 600)
    screen = board.terminal(shell=None, fast_clock=False)
    screen.wait_for("Press ENTER to boot now")
    screen.press(" ")
    screen.wait_for("Boot Maintenance Manager")


@pytest.mark.both_boards
def test_driver_health_is_listed_and_repaired(board):
    def states():
        return dict(re.findall(r"Ailing +(\w+) +(\w+)", screen.text))

    board.add_driver("AilingDriver")
    screen = open_front_page(board)
    choose(screen, "Device Manager", "Some drivers are not healthy")
    assert states() == {"Mild": "Repair", "Chronic": "Repair", "Grave": "Repair"}
    choose(screen, "Mild", "Chronic")
    assert states() == {"Mild": "Healthy", "Chronic": "Repair", "Grave": "Repair"}
    assert "Repair Progress" not in screen
    choose(screen, "Repair the whole platform")
    screen.wait_for(lambda _: "Ailing" not in screen)
    assert "Devices List" not in screen and b"Repair Progress =  50%" in screen.output


@pytest.mark.both_boards
def test_legacy_disks_boot_in_the_chosen_order_after_a_reset(board):
    hard_disk = 2
    board.add_driver("LegacyMachine")
    for index in 1, 2, 3:
        device = node(5, 1, struct.pack("<HHx", hard_disk, 0))
        table_entry = struct.pack("<20xH47xH", hard_disk, index)
        board.variables[f"Boot{index:04X}"] = option(device, f"Disk {index}") + table_entry
    board.variables["BootOrder"] = order(1, 2, 3)
    board.variables["LegacyDevOrder", "a56074db-65fe-45f7-bd21-2d2bdd8e9652"] = bytes([hard_disk]) + order(8, 1, 2, 3)

    screen = open_front_page(board)
    choose(screen, "Boot Maintenance Manager", "Boot Options", "Set Legacy HardDisk", "Drive #00")
    screen.press(Key.DOWN, Key.DOWN, Key.ENTER)
    choose(screen, "Drive #01")
    screen.press(Key.DOWN * 3, Key.ENTER)
    assert re.findall(r"#0\d +<(\w+ ?\w*)", screen.text) == ["Secondary Master", "Primary Slave", "Disabled"]
    choose(screen, COMMIT, "Go Back", "Reset System")
    screen.wait_for("Press ENTER to boot now")
    screen.send(Key.ENTER)
    assert "priorities: FFFE 1 0" in screen.wait_for_exit()
    assert loaders(board) == ["Disk 3", "Disk 2", "Disk 1"]


def test_com_attributes_are_saved_discarded_and_set_to_their_defaults(board):
    def consoles(baud_rate, data_bits):
        port = node(2, 1, struct.pack("<II", 0x050141D0, 0))
        uart = node(3, 14, struct.pack("<IQBBB", 0, baud_rate, data_bits, 1, 1))
        return path(TERMINAL, port + uart + node(3, 10, guid("E0C14753-F9BE-11D2-9A0C-0090273FC14D")))

    def pick(question, key):
        choose(screen, question)
        screen.press(key, Key.ENTER)

    attributes = "Boot Maintenance Manager", "Console Options", "COM Attribute", "Serial(0x0)"
    board.add_driver("LegacyMachine")
    board.variables["ConOut"] = consoles(115200, 8)
    screen = open_front_page(board)
    choose(screen, *attributes)
    pick("Baud Rate", Key.DOWN)
    pick("Data Bits", Key.UP)
    screen.press(Key.F10, "y")
    assert board.variables["ConOut"] == consoles(57600, 7)

    screen.press(Key.F9, "y")
    assert "<115200>" in screen and "<8>" in screen
    screen.press(Key.ESC * 4)
    assert "Save Changes and exit?" in screen
    screen.press("n")
    choose(screen, "Boot Maintenance Manager", "Reset System")
    screen.wait_for("Press ENTER to boot now")
    screen.send(" ")
    screen.wait_for("Boot Maintenance Manager")
    choose(screen, *attributes)
    assert "<57600>" in screen and "<7>" in screen
