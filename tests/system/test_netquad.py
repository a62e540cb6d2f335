"""The IPv4 driver on a TAP device, against Linux and against hand-made frames."""
import re
import subprocess
import threading

import pytest
from scapy.contrib.igmp import IGMP
from scapy.layers.inet import ICMP, IP, IPOption_LSRR, IPOption_Router_Alert, IPOption_RR, fragment
from scapy.layers.l2 import ARP, Ether

from support import Key
from support.ip4 import SETTINGS, static_settings
from support.network import BOARD, BOARD_MAC, HOST, HOST_MAC, MASK, TAP
from support.pages import beside, choose, open_front_page, pop_up_box

ECHOED = 253  # The protocol of the image Ip4Echo.
GROUP, GROUP_MAC = "239.1.1.1", "01:00:5e:01:01:01"
FAR_AWAY = "203.0.113.9"
END_OF_FILE_GUID = "745CBB015FFF"
DATA = bytes(range(200))


@pytest.fixture
def wire(board, network):
    board.variables[SETTINGS] = static_settings(gateway=HOST)
    with network.frames() as frames:
        yield frames


@pytest.fixture
def shell(board, wire):
    return board.terminal()


@pytest.fixture
def echo(board, wire):
    screen = board.terminal(app="Ip4Echo")
    screen.wait_for("ready")
    return screen


def send(wire, *datagrams, to=BOARD_MAC):
    wire.send(*(Ether(src=HOST_MAC, dst=to) / datagram for datagram in datagrams))


def request(number, **header):
    return IP(src=HOST, dst=BOARD, id=number, **header) / ICMP(seq=number) / DATA


def answered(wire, *datagrams):
    """The numbers of the echo requests among these that the board answers, with their data intact. None may have the
    board ask the link for its own address."""
    send(wire, *datagrams, request(0))
    numbers = []
    while True:
        reply = wire.expect(lambda frame: ICMP in frame or ARP in frame and frame[ARP].pdst == BOARD)
        assert ICMP in reply, "the board asked who has its own address"
        if not (number := reply[ICMP].seq):
            return numbers
        assert bytes(reply[ICMP].payload) == DATA and not reply[IP].options
        numbers.append(number)


def echoed(wire):
    return wire.expect(lambda frame: IP in frame and frame[IP].proto == ECHOED)


def handle(board, shell, protocol, text=""):
    shell.command(f"dh -p {protocol} >a handles")
    return re.search(rf"^(\w+): .*{text}", board.read_text("handles"), re.MULTILINE)[1]


def unload_and_exit(board, shell):
    """The run fails if the driver has left anything behind."""
    shell.command(f"unload -n {handle(board, shell, 'DriverBinding', END_OF_FILE_GUID)}")
    assert "Result Success" in shell
    shell.send("exit\r")
    shell.wait_for_exit()
    assert any(record["image"] == "Netquad" and record["state"] != "resident" for record in board.usage)


@pytest.mark.both_boards
def test_linux_pings_the_board(shell, network):
    for size in (0, 56, 1472, 1473, 60000, 65507):
        report = network.run("ping", "-A", "-c", 3, "-w", 10, "-s", size, "-p", "a55a01", BOARD)
        assert " 3 received" in report and "wrong" not in report and "BAD" not in report


def test_the_setup_page_sets_an_address_that_answers(board, network):
    def enter(field, text):
        choose(screen, field)
        screen.press(text, Key.ENTER)

    screen = open_front_page(board)
    choose(screen, "Device Manager", "Network Device List", "MAC:", "IPv4 Network Configuration")
    assert "Enable DHCP" not in screen
    choose(screen, "Configured")
    for field, text in ("Local IP Address", BOARD), ("Local NetMask", MASK), ("Local Gateway", "224.0.0.1"):
        enter(field, text)
    assert "Invalid Gateway!" in screen
    screen.press(" ")
    enter("Local Gateway", Key.BACKSPACE * 9 + HOST)
    choose(screen, "Save Changes and Exit")
    network.run("ping", "-c", 1, "-w", 10, BOARD)
    assert board.variables[SETTINGS] == static_settings(gateway=HOST)
    choose(screen, "IPv4 Network Configuration")
    print(screen.text)
    assert BOARD in screen and MASK in screen


def test_an_address_refused_on_saving_is_told_over_the_page_and_not_over_the_question(board, network):
    screen = open_front_page(board, size=(100, 31))
    choose(screen, "Device Manager", "Network Device List", "MAC:", "IPv4 Network Configuration", "Configured",
           "Local IP Address")
    screen.press("1.2.3.999", Key.ENTER)
    assert "Invalid IP address!" in screen
    screen.press(" ")
    page, stored = screen.lines, board.variables.get(SETTINGS)
    screen.press(Key.F10)
    assert "Save configuration changes?" in screen
    screen.press("y")
    box = pop_up_box(screen, "Invalid IP address!")
    assert beside(screen.lines, box) == beside(page, box)
    screen.press(" ")
    assert "Failed to Save" in screen and board.variables.get(SETTINGS) == stored


def test_fragments_out_of_order_and_overlapping(shell, wire):
    backwards = fragment(request(1), 48)[::-1]
    small, large = fragment(request(2), 24), fragment(request(2), 64)
    overlapping = [small[2], large[0], small[2], *small[4:7], large[1], large[3], large[2]]
    with_a_hole = fragment(request(3), 48)[1:]
    assert answered(wire, *backwards, *overlapping, *with_a_hole) == [1, 2]


def test_fragments_time_out(shell, wire):
    (early_head, early_tail), (late_head, late_tail) = (fragment(request(number), 104) for number in (1, 2))
    assert answered(wire, early_head) == []
    shell.command("stall 60000000")
    assert answered(wire, late_head) == []
    shell.command("stall 61000000")
    assert answered(wire, early_tail, late_tail) == [2]


def test_options(shell, wire):
    options = [IPOption_RR(routers=["0.0.0.0"]), IPOption_Router_Alert(), IPOption_LSRR(pointer=8, routers=[HOST]),
               IPOption_LSRR(pointer=4, routers=[HOST]), IPOption_Router_Alert(length=9)]
    assert answered(wire, *(request(number, options=option) for number, option in enumerate(options, 1))) == [1, 2, 3]


def test_echo_requests_from_addresses_that_no_host_has_are_not_answered(shell, wire):
    everybody = "ff:ff:ff:ff:ff:ff"
    forged = [(1, "255.255.255.255", "255.255.255.255", everybody), (2, "192.168.77.255", BOARD, BOARD_MAC),
              (3, "224.0.0.9", "224.0.0.1", "01:00:5e:00:00:01"), (4, "0.0.0.0", BOARD, BOARD_MAC),
              (5, "127.0.0.1", BOARD, BOARD_MAC), (6, BOARD, BOARD, BOARD_MAC)]
    for number, source, destination, to in forged:
        send(wire, IP(src=source, dst=destination) / ICMP(seq=number) / DATA, to=to)
    assert answered(wire, request(7)) == [7]


def test_echo_requests_from_this_network_or_class_e_are_not_answered(shell, wire):
    sources = ["0.1.2.3", "0.0.0.1", "240.0.0.1", "254.255.255.1"]
    forged = (IP(src=source, dst=BOARD) / ICMP(seq=number) / DATA for number, source in enumerate(sources, 1))
    assert answered(wire, *forged, request(9)) == [9]


def test_short_frames_leave_the_card_padded_to_the_least_that_ethernet_carries(shell, wire):
    send(wire, ARP(hwsrc=HOST_MAC, psrc=HOST, pdst=BOARD), to="ff:ff:ff:ff:ff:ff")
    send(wire, IP(src=HOST, dst=BOARD) / ICMP(seq=1))
    for kind in ARP, ICMP:
        frame = bytes(wire.expect(lambda frame: kind in frame))
        assert len(frame) == 60 and frame[42:] == bytes(18)


def test_a_redirect_moves_a_destination_to_another_gateway(echo, wire):
    other, other_mac = "192.168.77.9", "02:00:00:00:00:09"
    probe = IP(src=FAR_AWAY, dst=BOARD, proto=ECHOED) / DATA
    send(wire, probe)
    first = echoed(wire)
    assert first.dst == HOST_MAC

    def redirect(sender, gateway=other):
        return IP(src=sender, dst=BOARD) / ICMP(type=5, code=1, gw=gateway) / bytes(first[IP])[:28]

    for sender, gateway in (other, other), (HOST, "192.168.77.255"), (HOST, "192.168.77.0"), (HOST, BOARD):
        send(wire, redirect(sender, gateway), probe)
        assert echoed(wire).dst == HOST_MAC, gateway
    send(wire, redirect(HOST), probe)
    wire.expect(lambda frame: ARP in frame and frame[ARP].pdst == other)
    send(wire, ARP(op=2, hwsrc=other_mac, psrc=other, hwdst=BOARD_MAC, pdst=BOARD))
    assert echoed(wire).dst == other_mac


def test_an_icmp_error_from_linux_reaches_the_sender(echo, wire, network):
    # Linux doesn't know the protocol, and says so when the echo arrives. One error is enough.
    send(wire, IP(src=HOST, dst=BOARD, proto=ECHOED) / DATA)
    assert echoed(wire)[IP].tos == 0
    error = echoed(wire)[IP]
    network.run("ip", "address", "flush", TAP)
    message = ICMP(bytes(error.payload))
    assert (error.tos, message.type, message.code) == (0x10, 3, 2)


def test_group_membership(echo, wire):
    def heard():
        frame = wire.expect(lambda frame: IGMP in frame and frame[IGMP].gaddr == GROUP)
        assert frame[IP].ttl == 1 and IPOption_Router_Alert in frame
        return frame[IGMP].type, frame[IP].dst, frame.dst

    assert heard() == (0x16, GROUP, GROUP_MAC)
    send(wire, IP(src=FAR_AWAY, dst=GROUP, proto=ECHOED) / DATA, to=GROUP_MAC)
    assert bytes(echoed(wire)[IP].payload) == DATA
    send(wire, IP(src=HOST, dst="224.0.0.1", ttl=1) / IGMP(type=0x11, mrcode=10), to="01:00:5e:00:00:01")
    reported = [frame[IGMP].gaddr for frame in wire.receive(3) if IGMP in frame]
    assert GROUP in reported and "224.0.0.1" not in reported
    echo.send("q")
    while (message := heard())[0] == 0x16:
        pass
    assert message == (0x17, "224.0.0.2", "01:00:5e:00:00:02")
    echo.wait_for_exit()


@pytest.mark.both_boards
def test_the_driver_comes_and_goes_under_traffic(board, shell, wire, network):
    def leave_work_behind():
        stranger = IP(src="192.168.77.50", dst=BOARD) / ICMP()
        send(wire, stranger, fragment(request(9), 48)[0])
        network.run("ping", "-c", 1, "-w", 10, "-i", 0.05, BOARD)

    shell.command("FS0:")
    card = handle(board, shell, "SimpleNetwork")
    flood = network.start("ping", "-q", "-i", 0.005, "-s", 4000, "-w", 60, BOARD, stdout=subprocess.DEVNULL)
    for _ in range(3):
        leave_work_behind()
        shell.command(f"disconnect {card}")
        assert "Result Success" in shell
        shell.command(f"connect {card}")
        shell.command("cls")
    leave_work_behind()
    unload_and_exit(board, shell)
    assert flood.poll() is None


def test_the_driver_is_unloaded_in_the_midst_of_dhcp(board, network):
    screen = board.terminal(fast_clock=False)
    screen.command("FS0:")
    with network.frames() as wire:
        screen.command("ifconfig -s eth0 dhcp")
        wire.expect(lambda frame: IP in frame and frame[IP].dst == "255.255.255.255")
    unload_and_exit(board, screen)


def serve_leases(wire, leases, heard=None):
    """A DHCP server at HOST that answers each exchange with the next (address, router[, mask]) of these; a router may
    be a list. Every frame that it sees goes to `heard`."""
    from scapy.layers.dhcp import BOOTP, DHCP
    from scapy.layers.inet import UDP

    def asked(kind):
        def is_wanted(frame):
            if heard is not None:
                heard.append(frame)
            return DHCP in frame and ("message-type", kind) in frame[DHCP].options
        return wire.expect(is_wanted)

    for address, router, *mask in leases:
        routers = [router] if isinstance(router, str) else router
        for question, answer in ((1, 2), (3, 5)):  # Discover and offer, request and acknowledgement.
            request = asked(question)[BOOTP]
            send(wire, IP(src=HOST, dst="255.255.255.255") / UDP(sport=67, dport=68) /
                 BOOTP(op=2, xid=request.xid, yiaddr=address, chaddr=request.chaddr) /
                 DHCP(options=[("message-type", answer), ("server_id", HOST), ("subnet_mask", (mask or [MASK])[0]),
                               ("router", *routers), ("lease_time", 3600), "end"]), to="ff:ff:ff:ff:ff:ff")


def test_a_lease_that_no_host_may_have_is_refused_and_told(board, network):
    refused = {("192.168.77.255", HOST, MASK): "is its subnet's broadcast address",
               ("192.168.77.0", HOST, MASK): "is its subnet's own address",
               ("127.0.0.5", HOST, MASK): "is a loopback address",
               (HOST, HOST, MASK): "is the server's own address",
               ("192.168.77.9", "192.168.77.9", MASK): "is the gateway's own address",
               ("0.1.2.3", "0.1.2.4", "255.0.0.0"): "is in 0.0.0.0/8, which only a starting host sends from"}
    leases = [*refused, (BOARD, HOST)]
    with network.frames() as wire:
        server = threading.Thread(target=serve_leases, args=(wire, leases))
        server.start()
        run = board.script("\n".join(["ifconfig -s eth0 dhcp\nstall 1000000\nifconfig -l eth0"] * len(leases)),
                           fast_clock=False)
        server.join()
    assert re.findall(r"^ipv4 address *: (.*)$", run.text, re.MULTILINE) == ["0.0.0.0"] * len(refused) + [BOARD]
    assert re.findall(r"^Netquad took no address from DHCP: (\S+)/(\S+) (.*)$", run.uart, re.MULTILINE) == [
        (address, mask, why) for (address, _, mask), why in refused.items()]


def test_a_router_that_no_host_may_send_through_is_passed_over_for_the_next(board, network):
    network.run("ip", "address", "add", f"{FAR_AWAY}/32", "dev", "lo")
    network.run("sh", "-c", "echo 1 > /proc/sys/net/ipv4/conf/all/arp_ignore")
    passed_over = {"255.255.255.255": "is the link's broadcast address", "224.0.0.1": "is a multicast address",
                   "192.168.77.255": "is its subnet's broadcast address", "192.168.77.0": "is its subnet's own address",
                   "127.0.0.1": "is a loopback address", "0.0.0.0": "is no address"}
    lists = [[router] for router in passed_over if router != "0.0.0.0"] + [["0.0.0.0", HOST], ["224.0.0.1", HOST]]
    heard = []
    with network.frames() as wire:
        server = threading.Thread(target=serve_leases, args=(wire, [(BOARD, routers) for routers in lists], heard))
        server.start()
        run = board.script("\n".join([f"ifconfig -r eth0\nstall 1000000\nifconfig -l eth0\nping -n 1 {FAR_AWAY}"] *
                                     len(lists)), fast_clock=False)
        server.join()
        heard += wire.receive(0.5)
    assert re.findall(r"^default gateway: (.*)$", run.text, re.MULTILINE) == ["0.0.0.0"] * (len(lists) - 2) + [HOST] * 2
    assert run.text.count("There is no route to the destination") == len(lists) - 2
    assert run.text.count("1 packets transmitted, 1 received") == 2
    told = [router for routers in lists for router in routers if router != HOST]
    assert re.findall(r"^Netquad passed over a router from DHCP: (\S+) (.*)$", run.uart, re.MULTILINE) == [
        (router, passed_over[router]) for router in told]
    sent = [frame for frame in heard if frame.src == BOARD_MAC]
    assert not [frame for frame in sent if ARP in frame and frame[ARP].pdst in passed_over]
    assert {frame.dst for frame in sent if ICMP in frame} == {HOST_MAC}


def test_nothing_leaves_for_an_address_that_is_never_on_a_wire(board, wire):
    nowhere = ["127.0.0.1", "127.1.2.3", "0.1.2.3", "240.0.0.1", "254.1.2.3"]
    run = board.script("\n".join(f"ping -n 1 {address}\necho =%lasterror%=" for address in [*nowhere, HOST]))
    assert re.findall(r"^=(0x\w+)=$", run.text, re.MULTILINE) == ["0xF"] * len(nowhere) + ["0x0"]
    assert run.text.count("ping: Network function failed with Invalid Parameter") == len(nowhere)
    assert "1 packets transmitted, 1 received" in run
    sent = [frame for frame in wire.receive(0.5) if IP in frame]
    assert {frame[IP].dst for frame in sent} == {HOST}


def test_nothing_leaves_through_a_stored_gateway_that_is_no_host_on_the_link(board, network):
    board.variables[SETTINGS] = static_settings(gateway="127.0.0.1")
    with network.frames() as wire:
        run = board.script(f"ifconfig -l eth0\nping -n 1 {FAR_AWAY}\necho =%lasterror%=", fast_clock=False)
        sent = [frame for frame in wire.receive(0.5) if frame.src == BOARD_MAC]
    assert "default gateway: 127.0.0.1" in run
    assert "ping: Network function failed with Invalid Parameter" in run
    assert re.findall(r"^=(0x\w+)=$", run.text, re.MULTILINE) == ["0xF"]
    assert sent == []


def test_an_echo_request_to_the_subnets_broadcast_address_is_answered(shell, wire):
    send(wire, IP(src=HOST, dst="192.168.77.255") / ICMP(seq=1) / DATA, to="ff:ff:ff:ff:ff:ff")
    assert answered(wire) == [1]


def test_another_hosts_claim_of_our_address_is_not_believed_and_is_told_once(board, shell, wire):
    impostor = "02:00:00:00:00:66"
    claim = ARP(op=2, hwsrc=impostor, psrc=BOARD, hwdst=BOARD_MAC, pdst=BOARD)
    send(wire, claim, claim)
    shell.command(f"ping -n 1 {BOARD}")
    shell.command(f"ping -n 1 {HOST}")
    assert "1 packets transmitted, 1 received" in shell
    assert not [frame for frame in wire.receive(0.5) if frame.dst == impostor]
    assert re.findall(r"^board: ARP: .*", (board.folder / "uart").read_text(), re.MULTILINE) == [
        f"board: ARP: {impostor} claims {BOARD}, which is ours"]


def test_a_stored_address_that_a_setting_would_refuse_is_refused_whole(board, network):
    board.variables[SETTINGS] = static_settings(address="0.0.0.0", gateway=HOST)
    with network.frames() as wire:
        run = board.script(f"ifconfig -l eth0\nping -n 1 {HOST}\ntftp {HOST} f\n"
                           f"ifconfig -s eth0 static 0.0.0.0 {MASK} {HOST}", status=None)
        sent = [frame for frame in wire.receive(0.5) if IP in frame]
    assert re.findall(r"^(?:ipv4 address|subnet mask) *: (.*)$", run.text, re.MULTILINE) == ["0.0.0.0"] * 2
    assert f"Netmask: {MASK}" not in run
    assert run.lines[-3:] == ["ping: No configured interfaces were found.",
                              "Unable to configure MTFTP4 protocol on 'eth0' - No mapping", "Failed to set address."]
    assert all(frame[IP].dst == "255.255.255.255" and frame.dport == 67 for frame in sent)
