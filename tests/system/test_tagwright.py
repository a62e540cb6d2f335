"""The VLAN page, reached through the boot manager's device manager."""
import re
import struct

import pytest
from support import Key
from support.forms import highlighted
from support.ip4 import SETTINGS, static_settings
from support.network import BOARD, BOARD_MAC, HOST, HOST_MAC
from support.pages import choose, open_front_page


def open_vlan_page(board, **setup):
    screen = open_front_page(board, **setup)
    choose(screen, "Device Manager", "Network Device List", "MAC:", "VLAN Configuration", "Enter Configuration Menu")
    return screen


def add(screen, vlan_id, priority):
    for field, number in ("VLAN ID ", vlan_id), ("Priority ", priority):
        choose(screen, field)
        screen.press(str(number), Key.ENTER)
    choose(screen, "Add VLAN")


def listed(screen):
    return [tuple(map(int, found)) for found in re.findall(r"VLAN ID: *(\d+), Priority:(\d)", screen.text)]


def plug_in_double(board, vlans):
    board.add_driver("VlanCard")
    board.variables["VlanCount"] = bytes([vlans])


@pytest.mark.both_boards
def test_a_vlan_carries_its_tag_until_it_is_removed(board, network):
    from scapy.layers.l2 import ARP, Dot1Q, Ether

    name, vendor = SETTINGS
    board.variables[SETTINGS] = board.variables[name + "\\000A", vendor] = static_settings()
    link, question = Ether(src=HOST_MAC, dst="ff:ff:ff:ff:ff:ff"), ARP(hwsrc=HOST_MAC, psrc=HOST, pdst=BOARD)

    def tag_of_answer():
        with network.frames() as wire:
            wire.send(link / Dot1Q(vlan=10) / question, link / question)
            answer = wire.expect(lambda frame: ARP in frame and frame[ARP].op == 2)
        return (answer.vlan, answer.prio) if Dot1Q in answer else None

    screen = open_vlan_page(board)
    add(screen, 10, 3)
    assert "  VLAN ID:  10, Priority:3" in screen and screen.text.count("[0]") == 2
    assert "Configuration changed" not in screen and tag_of_answer() == (10, 3)
    add(screen, 10, 5)
    assert listed(screen) == [(10, 5)] and tag_of_answer() == (10, 5)
    choose(screen, "VLAN ID:", "Remove VLAN")
    assert listed(screen) == [] and tag_of_answer() is None
    screen.press(Key.ESC, Key.ESC)
    assert f"(MAC:{BOARD_MAC.replace(':', '')})" in screen


def test_refused_changes_are_reported(board):
    plug_in_double(board, 14)
    screen = open_vlan_page(board, size=(80, 40))
    add(screen, 13, 1)
    assert "Failed to add VLAN 13: Device Error" in screen
    screen.press(" ")
    assert "[13]" in screen and "[1]" in screen
    choose(screen, "ID:   2,", "ID:  13,", "ID:  14,", "Remove VLAN")
    assert "Failed to remove VLAN 13: Device Error" in screen
    screen.press(" ")
    assert [vlan_id for vlan_id, _ in listed(screen)] == [1, *range(3, 14)] and "[X]" not in screen


def test_only_a_hundred_vlans_are_listed(board):
    plug_in_double(board, 120)
    screen = open_vlan_page(board)
    screen.press(Key.UP)
    assert listed(screen)[-1] == (100, 0) and highlighted(screen) == "Remove VLAN"
    screen.press(Key.UP, " ", Key.DOWN, Key.ENTER)
    assert listed(screen)[-2:] == [(99, 0), (101, 0)]


def test_visits_do_not_grow_memory(board):
    def peaks_after(visits):
        board.variables["OsIndications"] = struct.pack("<Q", 1)
        run = board.boot(Key.DOWN * 3 + Key.ENTER + Key.DOWN + Key.ENTER * 3 + (Key.ENTER + Key.ESC) * visits)
        assert run.text.count("Configured VLAN List") == visits
        return {record["image"]: record["peak_pool_bytes"] for record in board.usage
                if record["image"] in ("Formview", "Tagwright")}

    plug_in_double(board, 3)
    peaks_after(1)
    assert peaks_after(2) == peaks_after(100)


@pytest.mark.parametrize("image, end_of_guid", [("Tagwright", "08519BC439DF"), ("Formview", "5D90E2B86F34")])
def test_unloading_leaves_nothing(board, image, end_of_guid):
    board.options += ["--net", "user"]
    handle = re.search(rf"^(\w+): .*{end_of_guid}", board.script("dh -p LoadedImage").text, re.MULTILINE)[1]
    board.script(f"reconnect -r\nunload -n {handle}")
    assert [record["state"] for record in board.usage if record["image"] == image] == ["unloaded"]


@pytest.mark.parametrize("image, end_of_guid", [("Tagwright", "08519BC439DF"), ("Formview", "5D90E2B86F34")])
def test_unloading_after_a_vlan_is_added_leaves_nothing(board, image, end_of_guid):
    board.options += ["--net", "user"]
    screen = open_vlan_page(board)
    add(screen, 10, 3)
    assert "  VLAN ID:  10, Priority:3" in screen
    while "Boot Maintenance Manager" not in screen:
        screen.press(Key.ESC)
    choose(screen, "Boot Manager", "EFI Internal Shell")
    screen.wait_for_prompt()
    screen.command("dh -p LoadedImage")
    handle = re.search(rf"^(\w+): .*{end_of_guid}", screen.text, re.MULTILINE)[1]
    screen.command(f"unload -n {handle}")
    assert "Result Success" in screen
    screen.send("reset -s\r")
    screen.wait_for_exit()
    assert [record["state"] for record in board.usage if record["image"] == image] == ["unloaded"]
