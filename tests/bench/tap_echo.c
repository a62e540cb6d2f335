// The least that answers an ICMP echo on a TAP device: the peer of the IPv4 driver. It knows no ARP.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/ether.h>
#include <netinet/ip_icmp.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Turns each ICMP frame read from the TAP device named by the last argument into an echo reply in
// place, and writes it back at the same size. Other frames are dropped. A failed open shows up as
// a failed ioctl.
int main(int argc, char** argv) {
  struct ifreq device = {.ifr_flags = IFF_TAP | IFF_NO_PI};
  strncpy(device.ifr_name, argv[argc - 1], IFNAMSIZ - 1);
  const int tap = open("/dev/net/tun", O_RDWR);
  if (ioctl(tap, TUNSETIFF, &device) != 0) return 1;

  struct __attribute__((packed)) {
    struct ether_header link;
    struct iphdr ip;
    struct icmphdr icmp;
    char data[ETH_DATA_LEN];
  } frame;
  for (ssize_t size; (size = read(tap, &frame, sizeof(frame))) > 0;) {
    if (frame.link.ether_type != htons(ETHERTYPE_IP) || frame.ip.protocol != IPPROTO_ICMP) continue;
    const struct ether_header link = frame.link;
    memcpy(frame.link.ether_dhost, link.ether_shost, ETH_ALEN);
    memcpy(frame.link.ether_shost, link.ether_dhost, ETH_ALEN);
    // Swapping the addresses leaves the IP header's checksum valid, since a sum does not depend on
    // order.
    const uint32_t source = frame.ip.saddr;
    frame.ip.saddr = frame.ip.daddr;
    frame.ip.daddr = source;
    // The type falls from 8 to 0, so the complemented sum rises by as much. The carry is folded
    // back in: 0xFFFC + 0x0008 = 0x10004 becomes 0x0005.
    const uint32_t sum = frame.icmp.checksum + htons(ICMP_ECHO << 8);
    frame.icmp.checksum = sum + (sum >> 16);
    frame.icmp.type = ICMP_ECHOREPLY;
    if (write(tap, &frame, size) != size) return 1;
  }
}
