"""The boot manager's setup pages on a terminal, by keys alone."""
import struct

import pytest
from support import Key
from support.boot import TERMINAL, descriptions, file, option, order, partition, path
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
