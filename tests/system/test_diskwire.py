"""The iSCSI initiator against a real target."""
import array
import re
import socket
import struct
import threading
import time

import pytest
from support import Key, failing_allocations
from support.iscsi import (CHAP, CONNECTION, INITIATOR, NAME_VENDOR, OURS, PORT, PORT_NAME, TARGET, THEIRS, FakeTarget,
                           Target,
                           chap_settings, configure, connection_settings, decode_boot_table)
from support.ip4 import SETTINGS, static_settings
from support.network import BOARD, BOARD_MAC, HOST, LEASE, MASK, PATIENCE, TAP, serve_leases
from support.pages import beside, choose, go_to, open_front_page, pop_up_box
from support.sweep import DRIVERS, allocations_of
from support.variables import Variable, as_before_or_after

MIB = 1 << 20
WRONG = "a-wrong-secret"


def numbered(mebibytes):
    return array.array("Q", range(mebibytes * MIB // 8)).tobytes()


def survey(board, *lines, **arguments):
    """Connects everything, and gives the run and the boot firmware table."""
    board.add_image("DiskUser")
    run = board.script("\n".join(["connect -r", "map -r", "DiskUser table", *lines]), **arguments)
    table = re.search(r"table (\w+) ends", run.text.replace("\n", ""))
    assert not any(secret in run.text + run.uart for _, secret in (OURS, THEIRS))
    return run, table and decode_boot_table(bytes.fromhex(table[1]))


def fill_disk(board, target):
    """Checks that the disk is there, shows its bytes and takes all that is written. Gives the boot firmware table."""
    mebibytes = 1 if board.processor == "sanitize" else 64
    run, table = survey(board, "dblk blk2 0 1", f"DiskUser write {mebibytes}", f"DiskUser check {mebibytes}",
                        "echo %lasterror%", fast_clock=False, timeout=120)
    assert has_disk(run) and "the first sector" in run and run.lines[-1] == "0x0"
    assert target.disk.read_bytes().startswith(numbered(mebibytes))
    return table


def has_disk(run):
    return "iSCSI(" in run.text.replace("\n", "")


@pytest.mark.both_boards
@pytest.mark.parametrize("accounts", [(), (OURS,), (OURS, THEIRS)], ids=["none", "one_way", "mutual"])
def test_the_disk_appears_and_the_table_tells_how(board, network, accounts):
    target = Target(network, accounts=accounts)
    configure(board.variables, accounts)
    table = fill_disk(board, target)
    secrets = [text for account in accounts for text in account] + [""] * (4 - 2 * len(accounts))
    assert table == dict(oem=b"ORVIX HOSTED  ", flags=(3, 7, 3), names=[INITIATOR, TARGET, *secrets], local=f"{BOARD}/24",
                         origin=1, servers=["0.0.0.0"] * 3, card=(BOARD_MAC, 0, 3 << 3),
                         target=(HOST, PORT, "0001000000000000"), chap=len(accounts))


def test_a_second_copy_is_refused_and_installs_nothing(board):
    board.add_image("Diskwire")
    listing = "dh -p DriverBinding\ndh -p iSCSIInitiatorName\ndh -p HIIConfigAccess\necho ="
    run = board.script(f"{listing}\nload Diskwire.efi\n{listing}")
    before, after = run.text.split("=\n")[:2]
    assert after == "Image 'FS0:\\Diskwire.efi' error in StartImage: Access Denied\n" + before
    assert "Diskwire not started: the firmware already has an iSCSI initiator\n" in run.uart


@pytest.mark.parametrize("accounts, login_option", [((), 0x800), ((OURS,), 0x1000), ((OURS, THEIRS), 0)],
                         ids=["none", "one_way", "mutual"])
def test_the_channel_has_one_target_and_lun_behind_the_connection(board, network, accounts, login_option):
    Target(network, accounts=accounts)
    configure(board.variables, accounts)
    board.add_image("DiskUser")
    lines = board.script("connect -r\nDiskUser channel", fast_clock=False).lines[1:]
    connection = dict(zip("local remote local_port remote_port protocol static gateway mask".split(),
                          struct.unpack("<4x4s4sHHH?4s4s", bytes.fromhex(lines[0].removeprefix("ipv4 ")))))
    assert connection == dict(local=socket.inet_aton(BOARD), remote=socket.inet_aton(HOST), local_port=0,
                              remote_port=PORT, protocol=6, static=True, gateway=bytes(4), mask=socket.inet_aton(MASK))
    node = bytes.fromhex(lines[9].removeprefix("path: Success "))
    assert node == struct.pack("<BBHHH8sH", 3, 19, 19 + len(TARGET), 0, login_option, b"\0\1" + bytes(6), 1) + \
        TARGET.encode() + b"\0"
    assert lines[1:9] + lines[10:] == [
        "target after FF: Success 00", "target after 00: Not Found 00", "target after 05: Invalid Parameter 05",
        "target and lun: Success 00 0001000000000000", "target and lun: Not Found 00 0001000000000000",
        "path to nowhere: Invalid Parameter", "path of another lun: Not Found", "path of another target: Not Found",
        "target of path: Success 0000000000000100", "target of another path: Unsupported",
        "command to another lun: Invalid Parameter", "resets: Unsupported Unsupported"]


@pytest.mark.release
def test_a_long_transfer_survives_lost_frames(board, network):
    target = Target(network)
    configure(board.variables)
    network.run("nft", "-f", "-", input="""table ip loss {
        chain in { type filter hook input priority 0; numgen inc mod 20000 == 999 drop; }
        chain out { type filter hook output priority 0; numgen inc mod 20000 == 999 drop; }
    }""")
    fill_disk(board, target)


REFUSED, WRONG_PROOF = "the target refused our authentication", "the target's proof of its identity is wrong"


@pytest.mark.parametrize("ours, cause", [
    ((), REFUSED), (((OURS[0], WRONG),), REFUSED), (((OURS[0], WRONG), THEIRS), REFUSED),
    ((OURS, (THEIRS[0], WRONG)), WRONG_PROOF), ((OURS, ("another", THEIRS[1])), WRONG_PROOF),
    ((OURS, (THEIRS[0], OURS[1])), "mutual CHAP has the same secret in both directions (Invalid Parameter)"),
    (((OURS[0], "ten-chars!"), THEIRS), "the CHAP secret is too short (Protocol Error)"),
    ((OURS, (THEIRS[0], "ten-chars!")), "the reverse CHAP secret is too short (Protocol Error)"),
], ids=["no_chap", "our_secret", "our_secret_mutual", "their_secret", "their_name", "one_secret", "short", "short_reverse"])
def test_a_wrong_proof_on_either_side_is_refused_and_told(board, network, ours, cause):
    Target(network, accounts=(OURS, THEIRS))
    configure(board.variables, ours)
    run, table = survey(board, fast_clock=False)
    assert not has_disk(run) and table is None
    assert re.findall(r"^Diskwire: no login.*", run.uart, re.MULTILINE) == [
        f"Diskwire: no login: {cause}" if cause not in (REFUSED, WRONG_PROOF) else
        f"Diskwire: no login to {TARGET} at {HOST}:{PORT}: {cause} ({'Access Denied' if cause == REFUSED else 'Security Violation'})"]


def test_what_keeps_an_interface_from_logging_in_is_told_only_when_it_is_to(board, network):
    configure(board.variables, dhcp=True)
    del board.variables["I_NAME", NAME_VENDOR]
    lines = []
    for enabled in False, True:
        board.variables[CONNECTION] = connection_settings(dhcp=True, enabled=enabled)
        lines += re.findall(r"^Diskwire: no login.*", board.script("").uart, re.MULTILINE)
    configure(board.variables, dhcp=True)
    lines += re.findall(r"^Diskwire: no login.*", board.script("").uart, re.MULTILINE)
    assert lines == ["Diskwire: no login: the initiator has no name (Not Found)",
                     "Diskwire: no login: DHCP gave no lease that fits (Time out)"]


def test_a_target_that_is_not_there_is_told_apart(board, network):
    Target(network)
    configure(board.variables)
    stored = bytearray(connection_settings())
    stored[15:15 + len(TARGET) + 1] = TARGET.encode() + b"x"
    board.variables[CONNECTION] = Variable(bytes(stored), 3)
    run = board.script("connect -r", fast_clock=False)
    board.variables[CONNECTION] = connection_settings(port=PORT + 1)
    run2 = board.script("connect -r", fast_clock=False)
    # The debug port names only the statuses of the base standard, and shows the others as numbers.
    assert re.findall(r"^Diskwire: no login.*", run.uart + run2.uart, re.MULTILINE) == [
        f"Diskwire: no login to {TARGET}x at {HOST}:{PORT}: the target has no such name (Not Found)",
        f"Diskwire: no login to {TARGET} at {HOST}:{PORT + 1}: the target is unreachable (0000006A)"]


@pytest.mark.parametrize("lines", [[], ["DiskUser norandom", "reconnect -r"]], ids=["random", "without_random"])
def test_each_power_on_challenges_the_target_anew(board, network, lines):
    """Without the firmware's random numbers the second login of each power-on draws its challenge otherwise."""
    Target(network, accounts=(OURS, THEIRS))
    configure(board.variables, (OURS, THEIRS))
    board.add_image("DiskUser")
    challenges = []
    with network.frames() as wire:
        for _ in range(10):
            assert has_disk(board.script("\n".join([*lines, "connect -r", "map -r"]), fast_clock=False))
            sent = b"".join(bytes(frame) for frame in wire.receive(0.5))
            challenges += re.findall(rb"CHAP_I=\d+\0CHAP_C=(0x[0-9A-F]{32})\0", sent)[-1:]
    assert len(challenges) == len(set(challenges)) == 10


@pytest.mark.both_boards
def test_a_root_path_names_the_target(board, network):
    target = Target(network)
    network.dnsmasq(f"--dhcp-option=17,iscsi:{HOST}:::1:{TARGET.upper()}", "--dhcp-option=6,192.168.77.53")
    configure(board.variables, dhcp=True)
    table = fill_disk(board, target)
    assert table["names"][1] == TARGET
    assert (table["local"], table["origin"], table["servers"]) == (f"{LEASE}/24", 3, [HOST, "192.168.77.53", HOST])


def lease_the_initiator_alone(variables):
    configure(variables)
    stored = bytearray(connection_settings())
    stored[1], stored[2:14] = True, bytes(12)
    variables[CONNECTION] = Variable(bytes(stored), 3)


def test_a_lease_for_the_initiator_alone_leaves_the_stored_target(board, network):
    target = Target(network)
    network.dnsmasq(f"--dhcp-option=17,iscsi:{HOST}:::1:{TARGET}-elsewhere")
    lease_the_initiator_alone(board.variables)
    table = fill_disk(board, target)
    assert (table["names"][1], table["local"], table["origin"]) == (TARGET, f"{LEASE}/24", 3)


def test_a_lease_that_no_host_may_have_is_refused_and_told(board, network):
    lease_the_initiator_alone(board.variables)
    with network.frames() as wire:
        server = threading.Thread(target=serve_leases, args=(wire, [("0.1.2.3", "255.0.0.0", "0.1.2.4")]))
        server.start()
        run = board.script("connect -r", fast_clock=False)
        server.join()
    assert re.findall(r"^Diskwire.*", run.uart, re.MULTILINE) == [
        "Diskwire took no address from DHCP: 0.1.2.3/255.0.0.0 is in 0.0.0.0/8, which only a starting host sends from",
        "Diskwire: no login: DHCP gave no lease that fits (Protocol Error)"]


@pytest.mark.both_boards
def test_one_redirection_is_followed_but_not_stored(board, network):
    def redirect(target, address, port):
        for name, value in ("RedirectAddress", address), ("RedirectPort", port), ("RedirectReason", "Temporary"):
            target.administer("target", "update", "--tid", 1, "--name", name, "--value", value)

    elsewhere = "192.168.77.3", 3261
    network.run("ip", "address", "add", f"{elsewhere[0]}/24", "dev", TAP)
    redirect(Target(network), *elsewhere)
    second = Target(network, port=elsewhere[1])
    configure(board.variables)
    assert fill_disk(board, second)["target"][:2] == elsewhere and board.variables[CONNECTION] == connection_settings()
    redirect(second, HOST, PORT)
    assert not has_disk(survey(board, fast_clock=False)[0])


def sent_by_the_target(network):
    report = network.run("ss", "-Htni", "state", "established", "sport", "=", f":{PORT}")
    return sum(map(int, re.findall(r"bytes_sent:(\d+)", report)))


@pytest.mark.release
def test_a_target_restarted_during_a_read_lets_the_read_finish(board, network):
    target = Target(network, size=256 * MIB)
    target.disk.write_bytes(numbered(256))
    configure(board.variables)
    board.add_image("DiskUser")
    screen = board.terminal(fast_clock=False)
    screen.command("connect -r")
    screen.send("FS0:\\DiskUser check 256\r")
    deadline = time.monotonic() + PATIENCE
    while sent_by_the_target(network) < 16 * MIB:
        assert time.monotonic() < deadline
    target.kill()
    time.sleep(3)
    target.start()
    screen.wait_for_prompt()
    screen.command("echo %lasterror%")
    assert screen.lines[screen.cursor[1] - 1] == "0x0"
    assert "Diskwire: no login to" in (board.folder / "uart").read_text()


def test_a_target_that_stays_away_gives_an_error_and_later_a_new_login(board, network):
    target = Target(network, size=8 * MIB)
    configure(board.variables)
    board.add_image("DiskUser")
    screen = board.terminal()
    screen.command("connect -r")

    def status_of(words):
        screen.command("cls")
        screen.command(f"FS0:\\DiskUser {words}")
        screen.command("echo %lasterror%")
        return screen.lines[screen.cursor[1] - 1]

    def failed_logins():
        return (board.folder / "uart").read_text().count("Diskwire: no login to")

    assert status_of("write 8") == "0x0"
    target.kill()
    # The first command waits for the target through all the tries; once it has outlasted them, a command tries once.
    for logins in 16, 17:
        assert status_of("check 1") == "0x7" and failed_logins() == logins
    target.start()
    assert status_of("check 8") == "0x0" and target.disk.read_bytes() == numbered(8)


def test_a_loader_that_ends_the_boot_services_leaves_no_connection_behind(board, network):
    Target(network)
    configure(board.variables)
    board.add_image("DiskUser")
    run = board.script("connect -r\nmap -r\nDiskUser leave\necho not left", fast_clock=False)
    assert has_disk(run) and "not left" not in run
    deadline = time.monotonic() + PATIENCE
    while network.run("ss", "-Htn", "state", "established", "sport", "=", f":{PORT}"):
        assert time.monotonic() < deadline


@pytest.mark.parametrize("accepts", [True, False])
def test_a_silent_target_only_delays_the_boot(board, network, accepts):
    if accepts:
        listener = network.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind((HOST, PORT))
        listener.listen()
    else:
        network.run("ip", "address", "flush", "dev", "tap0")
    configure(board.variables)
    run = board.boot("\recho booted\r")
    assert "booted" in run and not has_disk(run)


@pytest.mark.parametrize("key, value", [
    (CONNECTION, connection_settings()[:-1]), (CONNECTION, connection_settings(enabled=False)),
    (CONNECTION, connection_settings()[:15] + b"a" * 224 + connection_settings()[239:]),
    (CHAP, b"\3" + chap_settings()[1:]), (CHAP, b"\1" + b"a" * 288),
])
def test_damaged_or_disabled_settings_lead_to_no_login(board, network, key, value):
    listener = network.socket(socket.AF_INET, socket.SOCK_STREAM | socket.SOCK_NONBLOCK)
    listener.bind((HOST, PORT))
    listener.listen()
    configure(board.variables)
    board.variables[key] = Variable(value, 3)
    survey(board)
    with pytest.raises(BlockingIOError):
        listener.accept()


def test_reconnecting_and_unloading_leave_nothing_behind(board, network):
    Target(network)
    configure(board.variables)
    screen = board.terminal(fast_clock=False, size=(200, 60))
    for line in "connect -r", "reconnect -r", "map -r", "dblk blk2 0 1":
        screen.command(line)
    assert "the first sector" in screen
    screen.command("cls")
    screen.command("dh -p LoadedImage")
    handle = re.search(r"(\w+): .*iSCSIInitiatorName", screen.text)[1]
    screen.command(f"unload -n {handle}")
    screen.command("map -r")
    assert "Result Success" in screen and "iSCSI(" not in screen
    screen.send("exit\r")
    screen.wait_for_exit()
    assert [record["state"] for record in board.usage if record["image"] == "Diskwire"] == ["unloaded"]


def test_a_failed_allocation_in_a_login_a_read_or_the_unloading(board, network):
    def allocations(*images, **arguments):
        board.variables.save(before)
        unloads = [f"unload -n {handle}"] * 2
        run, _ = survey(board, "dblk blk2 0 1", *unloads, fast_clock=False, status=None, **arguments)
        # Unless the shell gave up before the second, a failed unload leaves the driver whole for it.
        answers = re.findall(r"^(?:Unload - Handle|unload: )", run.text, re.MULTILINE)
        states = [image["state"] for image in board.usage if image["image"] == "Diskwire"]
        assert len(answers) < 2 or states == ["unloaded"], arguments
        return run, allocations_of(board, *images)

    target = Target(network, accounts=(OURS, THEIRS))
    handle = re.search(r"(\w+): .*iSCSIInitiatorName", board.script("dh -p LoadedImage").text)[1]
    configure(board.variables, (OURS, THEIRS), enabled=False)
    before = board.variables.load()
    _, first = allocations(*DRIVERS)
    configure(board.variables, (OURS, THEIRS))
    before = board.variables.load()
    run, last = allocations()
    after, disk = board.variables.load(), target.disk.read_bytes()
    assert "the first sector" in run
    for nth in failing_allocations(first + 1, last + 1, 15):
        allocations(options=["--fail-alloc", nth])
        assert as_before_or_after(before, after, board.variables.load()) == [] and target.disk.read_bytes() == disk, nth


@pytest.mark.parametrize("action, pattern, returns", [
    ("disconnect", r"(\w+): TCPv4\b", True),
    ("disconnect", r"(\w+): DevicePath.*\s+TCPv4\b", True),
    ("unload -n", r"(\w+): DriverBinding ImageDevicePath.*745CBB015FFF", False),
], ids=["marker", "connection", "ip4_driver"])
def test_what_a_session_stands_on_can_be_taken_away(board, network, action, pattern, returns):
    Target(network)
    configure(board.variables)
    screen = board.terminal(fast_clock=False, size=(200, 100))
    for line in "connect -r", "dh":
        screen.command(line)
    handle = re.search(pattern, screen.text)[1]
    for line in "cls", f"{action} {handle}", "map -r":
        screen.command(line)
    assert "Result Success" in screen and "iSCSI(" not in screen
    for line in "connect -r", "map -r", "dblk blk2 0 1":
        screen.command(line)
    assert ("the first sector" in screen) == returns
    screen.send("exit\r")
    screen.wait_for_exit()


def test_the_setup_page_stores_what_is_typed_and_shows_no_secret(board, network):
    Target(network, accounts=(OURS, THEIRS))
    gone = "AA-BB", CONNECTION[1]
    nic_list = "iSCSIDeviceList", "6456ed61-3579-41c9-8a26-0a0bd62b78fc"
    board.variables[gone] = connection_settings()
    board.variables[nic_list] = Variable(struct.pack("<B32sBH", 1, b"\xaa\xbb", 2, 0), 3)
    screen = open_front_page(board, size=(80, 31), fast_clock=False)

    def enter(prompt, *texts):
        choose(screen, prompt)
        for text in texts:
            screen.press(Key.BACKSPACE * 16, text, Key.ENTER)

    def refused(complaint):
        assert complaint in screen
        screen.press(" ")

    choose(screen, "Device Manager", "iSCSI Configuration")
    enter("iSCSI Initiator Name", "eui.0123")
    refused("Invalid iSCSI Name!")
    enter("iSCSI Initiator Name", INITIATOR.upper())
    choose(screen, f"Port {PORT_NAME}", "Enable iSCSI", "Save Changes")
    refused("Target IP is invalid!")
    enter("Initiator Subnet Mask", "255.0.255.0")
    refused("Invalid Subnet Mask!")
    for prompt, text in (("Subnet Mask", "255.255.255.0"), ("Target Name", TARGET), ("Target IP", HOST), ("Boot LUN", "1"),
                         ("Initiator IP", BOARD)):
        enter(prompt, text)
    choose(screen, "CHAP Type")
    screen.press(Key.DOWN, Key.DOWN, Key.ENTER)
    for side, (name, secret) in ("  CHAP", OURS), ("Reverse CHAP", (THEIRS[0], OURS[1])):
        enter(f"{side} Name", name)
        enter(f"{side} Secret", secret, secret)
    choose(screen, "Save Changes")
    refused("CHAP Secret and Reverse CHAP Secret must differ!")
    assert CONNECTION not in board.variables
    enter("Reverse CHAP Secret", THEIRS[1], THEIRS[1])
    choose(screen, "Save Changes")
    assert board.variables[CONNECTION] == connection_settings() and board.variables[CHAP] == chap_settings((OURS, THEIRS))
    assert gone not in board.variables and board.variables[nic_list][:7] == b"\1" + bytes.fromhex(BOARD_MAC.replace(":", ""))

    screen.press(Key.ESC, Key.ESC, Key.ESC)
    choose(screen, "Continue")
    screen.wait_for("startup.nsh", busy=True)
    screen.press(Key.ESC)
    for line in "reconnect -r", "map -r", "dblk blk2 0 1 >a FS0:\\block.txt":
        screen.command(line)
    assert "the first sector" in board.read_text("block.txt")
    assert not any(secret.encode() in screen.output for _, secret in (OURS, THEIRS))


def test_a_refused_address_is_told_over_the_whole_page_and_stays_unsaved(board, network):
    screen = open_front_page(board, size=(100, 31))
    choose(screen, "Device Manager", "iSCSI Configuration", f"Port {PORT_NAME}", "Enable iSCSI")
    go_to(screen, "Initiator IP")
    page, stored = screen.lines, board.variables.get(CONNECTION)
    (row,) = (row for row, line in enumerate(page) if "Initiator IP Address" in line)
    typed = [line.replace("0.0.0.0", "300.1.1.1") if number == row else line for number, line in enumerate(page)]
    screen.press(Key.ENTER, Key.BACKSPACE * 7, "300.1.1.1", Key.ENTER)
    box = pop_up_box(screen, "Invalid IP address!")
    assert beside(screen.lines, box) == beside(typed, box)
    screen.press(" ")
    assert screen.lines == typed
    assert board.variables.get(CONNECTION) == stored


def test_the_setup_page_checks_a_port_only_when_it_is_enabled(board, network):
    screen = open_front_page(board, size=(80, 31), fast_clock=False)
    choose(screen, "Device Manager", "iSCSI Configuration", f"Port {PORT_NAME}", "ISID")
    screen.press(Key.BACKSPACE * 16, "0ABBCCDDEEFF", Key.ENTER)
    assert "Error! Input is incorrect, please input 6 hex numbers!" in screen
    screen.press(" ")
    assert "025658000001" in screen
    choose(screen, "ISID")
    screen.press(Key.BACKSPACE * 16, "F07901", Key.ENTER)
    choose(screen, "Save Changes")
    isid = bytes.fromhex("025658F07901")
    assert board.variables[CONNECTION] == struct.pack("<??4s4s4x?224s4sH8s6s", False, False, bytes(4), bytes(4), False,
                                                      b"", bytes(4), PORT, bytes(8), isid)
    assert board.variables[CHAP] == chap_settings()

    choose(screen, "Enable iSCSI")
    for prompt, text in ("Initiator IP", BOARD), ("Subnet Mask", MASK), ("Gateway", "192.168.78.1"):
        choose(screen, prompt)
        screen.press(Key.BACKSPACE * 16, text, Key.ENTER)
    choose(screen, "Save Changes")
    assert "Local IP and Gateway are not in the same subnet." in screen
    assert board.variables[CONNECTION][0] == 0


@pytest.mark.parametrize("fault", [None, "news", "short", "told", "overlap", "capacity"])
def test_a_read_tells_only_of_bytes_that_came(board, network, fault):
    FakeTarget(network, fault)
    configure(board.variables)
    run = board.script("connect -r\nmap -r\ndblk blk2 5 1\necho =%lasterror%=", fast_clock=False)
    shown = re.findall(r"^ *[0-9A-F]{8}: ((?:[0-9A-F]{2} ?)+)", run.text, re.MULTILINE)
    if fault in (None, "news"):
        assert shown and all(set(line.split()) == {"2E"} for line in shown) and "=0x0=" in run
    else:
        assert not shown and "=0x0=" not in run


@pytest.mark.parametrize("fault, cause", [
    ("redirect", "the target sent the login on once more (Media changed)"),
    ("close", "the target closed the connection in the midst of the login (End of File)"),
])
def test_a_login_that_the_target_leads_nowhere_is_told(board, network, fault, cause):
    FakeTarget(network, fault)
    configure(board.variables)
    run = board.script("connect -r", fast_clock=False)
    assert re.findall(r"^Diskwire: no login.*", run.uart, re.MULTILINE) == [
        f"Diskwire: no login to {TARGET} at {HOST}:{PORT}: {cause}"]


@pytest.mark.parametrize("source, address, why", [
    ("redirection", "255.255.255.255", "is the link's broadcast address"),
    ("redirection", "192.168.77.255", "is its subnet's broadcast address"),
    ("redirection", "224.0.0.1", "is a multicast address"),
    ("root_path", "255.255.255.255", "is the link's broadcast address"),
    ("root_path", "192.168.77.255", "is its subnet's broadcast address"),
    ("root_path", "224.0.0.9", "is a multicast address"),
    ("settings", "127.0.0.1", "is a loopback address"),
    ("settings", "0.1.2.3", "is in 0.0.0.0/8, which only a starting host sends from"),
    ("settings", "240.0.0.1", "is in 240.0.0.0/4, which is reserved"),
])
def test_no_connection_is_opened_to_what_is_no_one_host(board, network, source, address, why):
    from scapy.layers.inet import IP, TCP

    if source == "redirection":
        FakeTarget(network, "redirect", elsewhere=f"{address}:{PORT}")
        configure(board.variables)
    elif source == "root_path":
        network.dnsmasq(f"--dhcp-option=17,iscsi:{address}:::1:{TARGET}")
        configure(board.variables, dhcp=True)
    else:
        configure(board.variables, target=address)
    with network.frames() as wire:
        run = board.script("connect -r", fast_clock=False)
        reached = {frame[IP].dst for frame in wire.receive(0.5) if TCP in frame}
    assert re.findall(r"^Diskwire: no login.*", run.uart, re.MULTILINE) == [
        f"Diskwire: no login to {TARGET} at {address}:{PORT}: the address {why} (Invalid Parameter)"]
    assert reached == ({HOST} if source == "redirection" else set())


def test_a_router_from_dhcp_that_no_host_may_send_through_is_passed_over(board, network):
    FakeTarget(network)
    network.dnsmasq(f"--dhcp-option=3,255.255.255.255,192.168.77.0,{HOST}",
                    f"--dhcp-option=17,iscsi:{HOST}:::1:{TARGET}")
    configure(board.variables, dhcp=True)
    run, table = survey(board, fast_clock=False)
    assert re.findall(r"^Diskwire passed over a router from DHCP: (\S+) (.*)$", run.uart, re.MULTILINE) == [
        ("255.255.255.255", "is the link's broadcast address"), ("192.168.77.0", "is its subnet's own address")]
    assert has_disk(run) and table["servers"][0] == HOST


@pytest.mark.both_boards
def test_the_boards_tcp_refuses_such_an_open_of_its_own_accord(board, network):
    board.variables[SETTINGS] = static_settings()
    board.add_image("DiskUser")
    refused = ["255.255.255.255", "192.168.77.255", "224.0.0.1", "239.1.1.1", "0.0.0.0", "0.1.2.3", "127.0.0.1",
               "240.0.0.1", "254.1.2.3"]
    run = board.script("\n".join(f"DiskUser open {address}" for address in [*refused, HOST, "192.168.77.0"]))
    assert re.findall(r"^open: (.*)$", run.text, re.MULTILINE) == ["Invalid Parameter"] * len(refused) + ["Success"] * 2


def board_seconds(run):
    """Between the first two times of day that the run shows."""
    first, second = (int(hours) * 3600 + int(minutes) * 60 + int(seconds) for hours, minutes, seconds in
                     re.findall(r"^(\d\d):(\d\d):(\d\d) \(", run.text, re.MULTILINE)[:2])
    return second - first


def read_block_5(board):
    """Shows the times of day before and after the read."""
    return board.script("time 00:00:00\nconnect -r\nmap -r\ntime\ndblk blk2 5 1\ntime")


# Each command may wait twice its 15 seconds, and is tried once more on a new login.
@pytest.mark.parametrize("fault", ["silent", "nop", "vendor", "async"])
def test_no_unit_of_no_task_keeps_a_read_waiting_longer_than_silence(board, network, fault):
    FakeTarget(network, fault)
    configure(board.variables)
    run = read_block_5(board)
    assert "dblk: Read file error - 'BlockIo'" in run and board_seconds(run) <= 60


def test_a_wait_between_logins_longer_than_the_patience_ends_the_read_at_once(board, network):
    FakeTarget(network, "time2wait")
    configure(board.variables)
    run = read_block_5(board)
    assert "dblk: Read file error - 'BlockIo'" in run and board_seconds(run) <= 1
    assert re.findall(r"^Diskwire: no login.*", run.uart, re.MULTILINE) == [
        f"Diskwire: no login to {TARGET} at {HOST}:{PORT}: the target can't take a login now (Not Ready)"]
