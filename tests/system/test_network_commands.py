"""ping, ifconfig and tftp, through the IPv4 driver and the board's network, against real peers."""
import random
import re
import socket
import struct
import threading
import time

import pytest
from support import Variable, ctrl, failing_allocations
from support.network import BOARD, BOARD_MAC, HOST, LEASE, MASK

STATIC = f"ifconfig -s eth0 static {BOARD} {MASK} {HOST}"
DHCP = "ifconfig -s eth0 dhcp"
VLANS = "9e23d768-d2f3-4366-9fc3-3a7aba864374"
SUCCESS, INVALID_PARAMETER, NOT_FOUND, ACCESS_DENIED = "0x0", "0x2", "0xE", "0xF"


def noise(size):
    return random.Random(size).randbytes(size)


def outcomes(board, lines, before=()):
    """Maps each line to what it printed and its status."""
    script = [*before, *(step for line in lines for step in (line, "echo =%lasterror%="))]
    found = re.findall(r"(.*?)=(0x\w+)=\n", board.script("\n".join(script)).text, re.DOTALL)
    return {line: (text.strip(), status) for line, (text, status) in zip(lines, found, strict=True)}


def check(board, cases, before=()):
    assert outcomes(board, cases, before) == cases


def setting(text, label):
    return re.search(rf"^{label} *: (.*)$", text, re.MULTILINE)[1]


@pytest.fixture
def served(board, tmp_path):
    """The folder that the user-mode network serves."""
    folder = tmp_path / "served"
    folder.mkdir()
    board.options += ["--net", f"user,tftp={folder}"]
    return folder


@pytest.mark.both_boards
def test_lease_ping_and_download_on_the_user_network(board, served):
    (served / "dir").mkdir()
    (served / "dir/file.dat").write_bytes(noise(512_000))
    board.write("file.dat", noise(600_000))
    run = board.script(f"{DHCP}\nifconfig -l\nping -n 2 -l 4001 10.0.2.2\ntftp 10.0.2.2 dir/file.dat")
    labels = ("name", "Media State", "policy", "mac addr", "ipv4 address", "subnet mask", "default gateway")
    assert [setting(run.text, label) for label in labels] == [
        "eth0", "Media present", "dhcp", BOARD_MAC, "10.0.2.15", MASK, "10.0.2.2"]
    assert "      10.0.2.3" in run.lines
    assert re.findall(r"4001 bytes from 10.0.2.2 : icmp_seq=(\d) ttl=0 time(?:<0|=\d+)ms", run.text) == ["1", "2"]
    assert "2 packets transmitted, 2 received, 0% packet loss" in run
    assert f"[{'=' * 39}>]     500 Kb" in run
    assert board.read("file.dat") == noise(512_000)


def test_downloads_of_awkward_sizes(board, served):
    cases = {"empty": (0, 512), "whole": (1024, 512), "wide": (100_000, 1428)}
    for name, (size, _) in cases.items():
        (served / name).write_bytes(noise(size))
    board.script("\n".join([DHCP, *(f"tftp -s {block} 10.0.2.2 {name}" for name, (_, block) in cases.items())]))
    assert {name: board.read(name) for name in cases} == {name: noise(size) for name, (size, _) in cases.items()}


def test_wrong_command_lines(board, served):
    invalid = {"ping -n 0 10.0.2.2": "0", "ping -n 10001 10.0.2.2": "10001", "ping -l 15 10.0.2.2": "15",
               "ping -l 32769 10.0.2.2": "32769", "ping -s x 10.0.2.2": "x", "ping 10.0.2": "10.0.2", "ping -z": "-z",
               "ifconfig -z": "-z", "tftp host f": "host", "tftp -s 7 10.0.2.2 f": "7", "tftp -t 0 10.0.2.2 f": "0",
               "tftp -s 65465 10.0.2.2 f": "65465", "tftp -l 70000 10.0.2.2 f": "70000"}
    messages = {
        **{line: f"{line.split()[0]}: Invalid argument - '{word}'" for line, word in invalid.items()},
        "ping": "ping: Too few arguments.",
        "ping 1.1.1.1 2.2.2.2": "ping: Too many arguments.",
        "tftp 10.0.2.2": "tftp: Too few arguments",
        "ifconfig": "Flags lack.",
        "ifconfig -l -r": "ifconfig: Parameters conflict.",
        "ifconfig -c eth0": "The option '-c' is unsupported now.",
        "ifconfig -s": "Lack interface name.",
        "ifconfig -s eth0": "Lack interface config option.",
        "ifconfig -s eth0 static 10.0.2.5 255.0.0.0": "Lack interface config option.",
        f"ifconfig -s eth0 dns 1.2.3.{'9' * 30}": f"Invalid ipv4 address: '1.2.3.{'9' * 30}'",
        "ifconfig -s eth9 dhcp": "Invalid interface name.",
        "ifconfig -r nosuch": "Invalid interface name.",
    }
    check(board, {line: (message, INVALID_PARAMETER) for line, message in messages.items()})


def test_failures_and_skipped_words(board, served):
    board.write("missing", "old")
    check(board, {
        "ping 10.0.2.2": ("ping: No configured interfaces were found.", ACCESS_DENIED),
        "ifconfig -s eth0 dhcp dhcp static x Permanent y": (
            "Duplicate commands. Bad command dhcp is skipped.\nConflict commands. Bad command static is skipped.\n"
            "Unknown commands. Bad command x is skipped.\nThe option 'PERMANENT' is unsupported now.", SUCCESS),
        "ifconfig -s eth0 dns 10.0.0.8": ("ifconfig: Access denied.", ACCESS_DENIED),
        "ifconfig -s eth0 dns": ("ifconfig: Access denied.", ACCESS_DENIED),
        "tftp -i eth9 10.0.2.2 f": ("Network Interface Card 'eth9' not found.", NOT_FOUND),
        "tftp 10.0.2.2 missing": ("Unable to get the size of the file 'missing' on 'eth0' - TFTP Error", NOT_FOUND),
        "tftp 10.0.2.77 missing": ("Unable to get the size of the file 'missing' on 'eth0' - Time out", NOT_FOUND),
        "ping -n 2 10.0.2.77": ("Ping 10.0.2.77 16 data bytes.\nEcho request sequence 1 timeout.\n"
                                "Echo request sequence 2 timeout.\n\n"
                                "2 packets transmitted, 0 received, 100% packet loss, time 0ms", SUCCESS),
    })
    assert board.read("missing") == b"old"


def test_a_refused_address_keeps_the_lease(board, served):
    run = board.script(f"""
        {DHCP}
        ifconfig -s eth0 static 224.0.0.5 {MASK} 10.0.2.2
        ifconfig -s eth0 static 10.0.2.5 255.0.255.0 10.0.2.2
        ifconfig -l
    """)
    assert run.lines[:2] == ["Failed to set address."] * 2
    assert (setting(run.text, "policy"), setting(run.text, "ipv4 address")) == ("dhcp", "10.0.2.15")


def test_a_static_address_survives_a_reset(board, served):
    board.options += ["--net", "user"]
    run = board.type(f"ifconfig -s eth1 static 10.0.2.9 {MASK} 10.0.2.2 dns 10.0.0.8 10.0.0.9\nreset\n"
                     "ifconfig -l eth1\nping -n 1 -s 10.0.2.9 10.0.2.2\n")
    assert (setting(run.text, "policy"), setting(run.text, "ipv4 address")) == ("static", "10.0.2.9")
    assert {"      10.0.0.8", "      10.0.0.9"} <= set(run.lines)
    assert "1 received" in run


def test_the_network_comes_back_after_reconnecting(board, served):
    (served / "f").write_bytes(b"data")
    board.variables[BOARD_MAC.replace(":", ""), VLANS] = Variable(struct.pack("<H", 7), 3)
    run = board.script(f"{DHCP}\nifconfig -s eth1 dhcp\nreconnect -r\nping -n 1 10.0.2.2\ntftp 10.0.2.2 f\nifconfig -l")
    assert "1 received" in run and run.text.count("Media present") == 2
    assert board.read("f") == b"data"


@pytest.mark.both_boards
def test_keys_and_a_static_address_work_after_reconnecting(board, network):
    screen = board.terminal()
    screen.press(f"{STATIC}\n", "reconnect -r\n")
    network.run("ping", "-c", "1", "-w", "10", BOARD)
    screen.press(f"ping -n 1 {HOST}\n")
    screen.wait_for("1 packets transmitted, 1 received")


def test_ping_over_ipv6_ends_whatever_becomes_of_its_requests(board):
    board.add_driver("Ip6Double")
    lines = [f"ping -_ip6 -n 2 {rest}" for rest in ("2001:db8::2", "2001:db8::10", "2001:db8::11", "-s fe80::1 fe80::2",
                                                   "fe80::2", "-s 2001:db8::7 2001:db8::2", "2001:db8::12", "2001:db8::13")]
    plain, lost, refused, link_local, no_source, wrong_source, no_route, early = (
        text for text, _ in outcomes(board, lines).values())
    assert "16 bytes from 2001:db8::2 : icmp_seq=2 ttl=61 time" in plain and "2 received" in link_local
    assert "sequence 1 timeout." in lost and "2 packets transmitted, 1 received, 50% packet loss" in lost
    assert "sequence 2 did not complete successfully." in refused and "1 packets transmitted, 1 received" in refused
    assert "Require source interface option" in no_source
    assert wrong_source == "ping: No configured interfaces were found."
    assert no_route.endswith("There is no route to the destination '2001:db8::12' from the source '2001:DB8:0:0:0:0:0:1' "
                             "was found.")
    assert "2 packets transmitted, 2 received" in early and "did not complete" not in early


def test_ping_through_a_gateway(board, network):
    network.run("ip", "address", "add", "10.9.8.7/32", "dev", "lo")
    network.run("sh", "-c", "echo 1 > /proc/sys/net/ipv4/conf/all/arp_ignore")
    assert "2 packets transmitted, 2 received" in board.script(f"{STATIC}\nping -n 2 -l 32768 10.9.8.7")


def test_lease_and_file_from_dnsmasq_while_frames_are_lost(board, network, tmp_path):
    (tmp_path / "f").write_bytes(noise(20_000))
    network.dnsmasq(tftp=tmp_path)
    network.run("nft", "-f", "-", input="""table ip loss {
        chain from_board { type filter hook input priority 0; meta l4proto udp numgen inc mod 17 == 0 counter drop; }
        chain back { type filter hook postrouting priority 0; udp length > 500 numgen inc mod 19 == 5 counter drop; }
    }\n""")
    # dnsmasq repeats a lost block in its own time, which the fast clock would not wait for.
    run = board.script(f"{DHCP}\ntftp -t 1 {HOST} f\nifconfig -l", fast_clock=False)
    assert setting(run.text, "ipv4 address") == LEASE
    assert board.read("f") == noise(20_000)
    assert "packets 0 " not in network.run("nft", "list", "ruleset")


@pytest.mark.release
def test_block_numbers_wrap_and_blocks_span_fragments(board, network, tmp_path):
    content = noise(8 * 66_000)
    (tmp_path / "f").write_bytes(content)
    network.dnsmasq("--tftp-mtu=60000", tftp=tmp_path)
    board.script(f"{STATIC}\ntftp -s 8 {HOST} f small\ntftp -s 9000 {HOST} f large")
    assert board.read("small") == board.read("large") == content


def serve_with_size(server, announced, content):
    """Answers the question for the size with `announced`, and then serves `content` as a single block."""
    server.settimeout(20)
    block = b"\0\3\0\1" + content
    for answer in (block if announced is None else b"\0\6tsize\0%d\0" % announced, block):
        while not (received := server.recvfrom(2000))[0].startswith((b"\0\1", b"stop")):
            pass
        if received[0] == b"stop":
            return
        server.sendto(answer, received[1])


@pytest.mark.parametrize("announced, message, stored", [
    (300, "Downloading the file 'f'", b"x" * 300),
    (5000, "Unable to download the file 'f' on 'eth0' - End of File", b"old"),
    (3, "Unable to download the file 'f' on 'eth0' - Buffer Too Small", b"old"),
    (2**64 - 1, "Unable to download the file 'f' on 'eth0' - Out of Resources", b"old"),
    (10**30, "Unable to get the size of the file 'f' on 'eth0'", b"old"),
    (None, "Unable to get the size of the file 'f' on 'eth0' - Unsupported", b"old"),
], ids=["exact", "less", "more", "huge", "overflowing", "none"])
def test_the_announced_size_is_not_trusted(board, network, announced, message, stored):
    server = network.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((HOST, 6900))
    thread = threading.Thread(target=serve_with_size, args=(server, announced, b"x" * 300))
    thread.start()
    board.write("f", "old")
    run = board.script(f"{STATIC}\ntftp -r 6900 {HOST} f", status=None)
    server.sendto(b"stop", (HOST, 6900))
    thread.join()
    assert message in run and board.read("f") == stored


@pytest.mark.parametrize("asked, options", [
    ("", b"timeout\0" b"200\0"), ("", b"blksize\0" b"8\0"), ("", b"windowsize\0" b"4\0"),
    ("-s 1024 ", b"blksize\0" b"2048\0"), ("-s 1024 ", b"blksize\0" b"1024\0" b"tsize\0" b"300\0" b"timeout\0" b"1\0"),
    ("-s 1024 ", b""),
], ids=["timeout", "block_size", "unknown", "larger_block_size", "one_more", "none"])
def test_options_that_were_not_asked_for_are_refused(board, network, asked, options):
    """The server answers the question for the size, and then the download with these options, and waits."""
    server = network.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((HOST, 6900))
    server.settimeout(20)
    refusals, asked_at = [], []

    def serve():
        while (received := server.recvfrom(2000))[0] != b"stop":
            packet, sender = received
            if packet.startswith(b"\0\1"):
                is_for_size = b"tsize" in packet
                if not is_for_size:
                    asked_at.append(time.monotonic())
                server.sendto(b"\0\6tsize\0" b"300\0" if is_for_size else b"\0\6" + options, sender)
            elif packet.startswith(b"\0\5") and asked_at:
                refusals.append(packet[2:4])

    thread = threading.Thread(target=serve)
    thread.start()
    board.write("f", "old")
    run = board.script(f"{STATIC}\ntftp -t 1 -c 3 {asked}-r 6900 {HOST} f", status=None, fast_clock=False)
    ended = time.monotonic()
    server.sendto(b"stop", (HOST, 6900))
    thread.join()
    assert "Unable to download the file 'f' on 'eth0' - Protocol Error" in run and board.read("f") == b"old"
    assert refusals == [b"\0\x08"] and ended - asked_at[0] < 5


def test_ping_says_that_a_lease_without_a_router_leads_nowhere_else(board, network):
    network.dnsmasq("--dhcp-option=3")
    run = board.script(f"{DHCP}\nstall 5000000\nping -n 1 203.0.113.9\necho =%lasterror%=")
    assert run.lines[-2:] == [f"There is no route to the destination '203.0.113.9' from the source '{LEASE}' was found.",
                              "=0xF="]


def test_a_vlan_has_its_own_interface_and_tags_its_frames(board, network):
    from scapy.layers.l2 import ARP, Dot1Q, Ether

    board.variables[BOARD_MAC.replace(":", ""), VLANS] = Variable(struct.pack("<H", 3 << 13 | 100), 3)
    screen = board.terminal()
    screen.press(f"ifconfig -s eth1 static 10.1.0.2 {MASK} 10.1.0.1\n")
    with network.frames() as wire:
        for vlan, asker in ((None, "10.1.0.7"), (101, "10.1.0.8"), (100, "10.1.0.9")):
            link = Ether(src="02:00:00:00:00:09", dst="ff:ff:ff:ff:ff:ff")
            wire.send((link / Dot1Q(vlan=vlan) if vlan else link) / ARP(hwsrc=link.src, psrc=asker, pdst="10.1.0.2"))
        reply = wire.expect(lambda frame: ARP in frame)
    assert (reply[Dot1Q].vlan, reply[Dot1Q].prio, reply[ARP].pdst, reply[ARP].hwsrc) == (100, 3, "10.1.0.9", BOARD_MAC)


def test_a_card_without_a_link_is_listed_as_such_and_passed_over(board, network):
    network.run("ip", "link", "set", "tap0", "down")
    run = board.script(f"{STATIC}\nping {HOST}\nifconfig -l")
    assert "No configured interfaces were found." in run and setting(run.text, "Media State") == "Media disconnected"


def test_a_break_ends_ping_with_its_totals(board, served):
    screen = board.terminal(fast_clock=False)
    screen.press(f"{DHCP}\n")
    screen.send("ping -n 1000 10.0.2.77\n")
    screen.wait_for("16 data bytes", busy=True)
    screen.send(ctrl("c"))
    screen.wait_for("0 received, 100% packet loss")


def test_the_ip_driver_unloads_after_a_lease_and_a_ping_and_leaves_nothing(board, served):
    handle = re.search(r"^ *(\w+) .*FvFile\(9FB1A1F3", board.script("drivers").text, re.MULTILINE)[1]
    run = board.script(f"{DHCP}\nping -n 1 10.0.2.2\nunload -n {handle}\nifconfig -l")
    before, _, after = run.text.partition("Unload - Handle")
    assert "1 packets transmitted, 1 received" in before and "Result Success" in after and "eth0" not in after
    assert [image["state"] for image in board.usage if image["image"] == "Netquad"] == ["unloaded"]


def test_the_ip_driver_unloads_from_beneath_a_waiting_dhcp_client(board, network):
    handle = re.search(r"^ *(\w+) .*FvFile\(9FB1A1F3", board.script("drivers").text, re.MULTILINE)[1]
    board.script(f"drivers\n{DHCP}\nunload -n {handle}\nstall 10000000")
    assert [image["state"] for image in board.usage if image["image"] == "Netquad"] == ["unloaded"]


@pytest.mark.parametrize("before, line", [
    *((DHCP, line) for line in ("ping -n 1 10.0.2.2", "tftp 10.0.2.2 f", "ifconfig -l", "ifconfig -r eth0")),
    ("", DHCP), ("", "ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2"),
])
def test_a_failed_allocation(board, served, before, line):
    def allocations(script, *options):
        board.write("f", "old")
        board.script(f"{before}\n{script}", options=options, status=None)
        return sum(image["allocations"] for image in board.usage)

    (served / "f").write_bytes(b"new")
    first, last = allocations("# nothing"), allocations(line)
    for nth in failing_allocations(first, last, 25):
        allocations(line, "--fail-alloc", nth)
        assert board.read("f") in (b"old", b"new")
