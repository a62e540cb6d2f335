'''A private network namespace whose TAP device is the board's first card. The fixture `network` gives one:

    def test_echo(board, network):                      # Linux is HOST/24 on TAP; the board has the address BOARD_MAC
        network.run("ping", "-c", "1", BOARD)           # a command in the namespace; gives its output
        network.dnsmasq(tftp=folder)                    # leases LEASE and serves the folder, until the test ends
        with network.frames() as wire:                  # raw frames, as bytes or scapy packets
            wire.send(Ether(dst=BOARD_MAC) / ...)
            reply = wire.expect(lambda frame: ICMP in frame)

The fast clock waits for a peer only briefly, and only after the board has sent a frame. So a board that is to wait for
the test's traffic runs on a terminal, at its prompt, or with fast_clock=False.
'''
import contextlib
import ctypes
import os
import select
import socket
import subprocess
import threading
import time

TAP = "tap0"
HOST = "192.168.77.1"
BOARD = "192.168.77.2"
LEASE = "192.168.77.100"
MASK = "255.255.255.0"
HOST_MAC = "02:00:00:00:00:fe"
BOARD_MAC = "02:56:58:00:00:01"
PATIENCE = 20  # Seconds.
OFFLOADS = ("tx", "rx", "sg", "tso", "gso", "gro")

CLONE_NEWNET = 0x40000000
ETH_P_ALL = 3
SOL_PACKET, PACKET_AUXDATA, TP_STATUS_VLAN_VALID = 263, 8, 0x10


def can_make_networks():
    return os.geteuid() == 0 and os.path.exists("/dev/net/tun")


class Frames(contextlib.AbstractContextManager):
    """The host's end of the wire."""

    def __init__(self, raw):
        self._socket = raw

    def __exit__(self, *_):
        self._socket.close()

    def send(self, *frames):
        for frame in frames:
            self._socket.send(bytes(frame))

    def receive(self, seconds):
        """Yields what the board sends within that time, as scapy packets."""
        from scapy.layers import inet, l2  # Slow to import, and many tests do without.

        deadline = time.monotonic() + seconds
        while select.select([self._socket], [], [], max(deadline - time.monotonic(), 0))[0]:
            frame, notes, _, origin = self._socket.recvmsg(65536, 64)
            details = notes[0][2]
            if details[0] & TP_STATUS_VLAN_VALID:  # The kernel has taken the tag off.
                frame = frame[:12] + b"\x81\x00" + details[16:18][::-1] + frame[12:]
            if origin[2] != socket.PACKET_OUTGOING:
                yield l2.Ether(frame)

    def expect(self, is_wanted, seconds=PATIENCE):
        for frame in self.receive(seconds):
            if is_wanted(frame):
                return frame
        raise AssertionError(f"the board did not send the frame within {seconds} seconds")


def serve_leases(wire, leases):
    """A DHCP server at HOST that answers each exchange with the next (address, mask, router) of these."""
    from scapy.layers.dhcp import BOOTP, DHCP
    from scapy.layers.inet import IP, UDP
    from scapy.layers.l2 import Ether

    for address, mask, router in leases:
        for question, answer in ((1, 2), (3, 5)):  # Discover and offer, request and acknowledgement.
            heard = wire.expect(lambda frame: DHCP in frame and ("message-type", question) in frame[DHCP].options)
            wire.send(Ether(src=HOST_MAC, dst="ff:ff:ff:ff:ff:ff") / IP(src=HOST, dst="255.255.255.255") /
                      UDP(sport=67, dport=68) / BOOTP(op=2, xid=heard[BOOTP].xid, yiaddr=address,
                                                      chaddr=heard[BOOTP].chaddr) /
                      DHCP(options=[("message-type", answer), ("server_id", HOST), ("subnet_mask", mask),
                                    ("router", router), ("lease_time", 3600), "end"]))


class Network(contextlib.ExitStack):
    """The namespace has no name: it lasts while a process is in it, and its keeper ends with the test's process."""

    def __init__(self, folder):
        super().__init__()
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        keeper = self.enter_context(subprocess.Popen(["unshare", "--net", "sh", "-c", "echo; exec cat"],
                                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE))
        keeper.stdout.readline()
        self.namespace = f"/proc/{keeper.pid}/ns/net"
        self.prefix = ["nsenter", f"--net={self.namespace}"]
        self.options = ["--net", f"tap:{TAP}"]
        self.run("ip", "-batch", "-", input=f"""link set lo up
            tuntap add {TAP} mode tap
            link set {TAP} address {HOST_MAC} addrgenmode none
            address add {HOST}/24 dev {TAP}
            link set {TAP} up\n""")

    def run(self, *words, check=True, timeout=PATIENCE, input=""):
        ended = subprocess.run([*self.prefix, *map(str, words)], input=input, capture_output=True, text=True,
                               timeout=timeout)
        assert not check or ended.returncode == 0, ended.stdout + ended.stderr
        return ended.stdout

    def join(self, other, here, there, offloads=True):
        """A veth pair with another namespace: "near" here with the address `here`/24, "far" there with `there`/24."""
        self.run("ip", "link", "add", "near", "type", "veth", "peer", "far", "netns", other.namespace)
        for side, link, address in ((self, "near", here), (other, "far", there)):
            side.run("ip", "address", "add", f"{address}/24", "dev", link)
            side.run("ip", "link", "set", link, "up")
            if not offloads:
                side.run("ethtool", "-K", link, *(word for feature in OFFLOADS for word in (feature, "off")))

    def start(self, *words, **arguments):
        """A process that is killed when the test ends."""
        process = self.enter_context(subprocess.Popen([*self.prefix, *map(str, words)], **arguments))
        self.callback(process.kill)
        return process

    def socket(self, *arguments):
        """A socket of the namespace. Only a passing thread enters it."""
        made = []

        def make():
            with open(self.namespace) as namespace:
                if ctypes.CDLL(None).setns(namespace.fileno(), CLONE_NEWNET) == 0:
                    made.append(socket.socket(*arguments))

        thread = threading.Thread(target=make)
        thread.start()
        thread.join()
        return self.enter_context(made[0])

    def frames(self):
        raw = self.socket(socket.AF_PACKET, socket.SOCK_RAW)
        raw.setsockopt(SOL_PACKET, PACKET_AUXDATA, 1)
        raw.bind((TAP, ETH_P_ALL))
        return Frames(raw)

    def dnsmasq(self, *options, tftp=None):
        """Returns the path of its log, once it listens."""
        log = self.folder / "dnsmasq.log"
        log.write_text("")
        serving = ["--enable-tftp", f"--tftp-root={tftp}"] if tftp else []
        process = self.start("dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--pid-file=", "--user=root",
                             "--port=0", "--no-ping", "--leasefile-ro", f"--log-facility={log}",
                             f"--dhcp-range={LEASE},{LEASE},{MASK}", *serving, *options)
        deadline = time.monotonic() + PATIENCE
        while "started" not in log.read_text():
            assert process.poll() is None and time.monotonic() < deadline, "dnsmasq did not start"
            time.sleep(0.01)
        return log
