// A TAP device of the host as a wire.
//
// The host hands over its TCP segments in large pieces, with their checksums left to the card (the offloads behind
// a vnet header), which costs one read for many frames instead of one each. The wire cuts such a piece into the
// frames that the host would otherwise have sent, and completes the checksums, so that the card sees plain frames.

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "board/core/clock.h"
#include "board/core/descriptor.h"
#include "board/core/machine.h"
#include "board/devices/network/wire.h"
#include "lib/net/checksum.h"

namespace board {
namespace {

// What the host writes in front of each frame, in its own byte order.
struct VnetHeader {
  uint8_t flags;
  uint8_t segmentation;
  uint16_t header_size;
  uint16_t segment_size;
  uint16_t checksum_start;
  uint16_t checksum_offset;
};
constexpr uint8_t kNeedsChecksum = 1;
constexpr uint8_t kTcp4Segments = 1;
constexpr uint8_t kCongestionNoted = 0x80;

constexpr size_t kEthernetHeader = 14;
constexpr UINT16 kIp4Type = 0x0800;
constexpr UINT8 kTcpProtocol = 6;
constexpr UINT8 kFin = 0x01, kPush = 0x08, kCwr = 0x80;
// The largest piece that the host sends at once, with room to spare.
constexpr size_t kLargestPiece = 1 << 17;

UINT16 Get16(const uint8_t* at) { return static_cast<UINT16>(at[0] << 8 | at[1]); }
void Put16(uint8_t* at, UINT16 value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}
void Put32(uint8_t* at, UINT32 value) {
  Put16(at, static_cast<UINT16>(value >> 16));
  Put16(at + 2, static_cast<UINT16>(value));
}
UINT32 Get32(const uint8_t* at) { return UINT32{Get16(at)} << 16 | Get16(at + 2); }

// Stores the complemented sum of the bytes from `start` on at `field`, which holds a partial sum to begin with.
void CompleteChecksum(MutableByteSpan frame, size_t start, size_t field) {
  if (start > frame.size() || field + sizeof(UINT16) > frame.size() || field < start) return;
  const UINT16 sum = static_cast<UINT16>(~NetChecksumBlock(frame.subspan(start)));
  std::memcpy(frame.data() + field, &sum, sizeof(sum));
}

class Tap final : public Wire {
 public:
  explicit Tap(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ) RefuseInput("--net: no TAP device can be named '" + name + "'");
    name.copy(request_.ifr_name, name.size());
    request_.ifr_flags = IFF_TAP | IFF_NO_PI | IFF_VNET_HDR;
    device_ = Descriptor(open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!device_ || ioctl(device_.get(), TUNSETIFF, &request_) != 0) {
      RefuseInput("cannot open the TAP device " + name + ": " + std::strerror(errno));
    }
    int header_size = sizeof(VnetHeader);
    // Without the offloads the host sends plain frames, which are only slower.
    if (ioctl(device_.get(), TUNSETVNETHDRSZ, &header_size) == 0) {
      std::ignore = ioctl(device_.get(), TUNSETOFFLOAD, TUN_F_CSUM | TUN_F_TSO4);
    }
  }

  void Send(ByteSpan frame) override {
    VnetHeader plain{};
    iovec parts[] = {{&plain, sizeof(plain)}, {const_cast<uint8_t*>(frame.data()), frame.size()}};
    std::ignore = writev(device_.get(), parts, std::size(parts));
  }

  size_t Receive(MutableByteSpan buffer) override {
    while (next_ >= pieces_) {
      if (!ReadPiece()) return 0;
    }
    return NextFrame(buffer);
  }

  bool Await(Idle& idle) override {
    if (HasAnswer()) idle.WakeAt(Now());
    if (device_) idle.Watch(device_.get(), POLLIN);
    return static_cast<bool>(device_);
  }

  bool HasAnswer() const override { return next_ < pieces_; }

  bool IsUp() const override {
    ifreq request = request_;
    return ioctl(control_.get(), SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
  }

 private:
  // False when nothing is waiting.
  bool ReadPiece() {
    next_ = pieces_ = 0;
    if (!device_) return false;
    const ssize_t length = read(device_.get(), piece_.data(), piece_.size());
    // A deleted device is always ready, and would keep the board from sleeping.
    if (length < 0 && errno == EBADFD) device_ = Descriptor();
    if (length < static_cast<ssize_t>(sizeof(VnetHeader))) return false;
    std::memcpy(&header_, piece_.data(), sizeof(header_));
    frame_ = MutableByteSpan(piece_).subspan(sizeof(header_), length - sizeof(header_));
    pieces_ = 1;
    if ((header_.segmentation & ~kCongestionNoted) == kTcp4Segments && !ParseSegments()) {
      pieces_ = 0;  // a piece that can't be cut is lost, as on a wire
    } else if (segment_size_ == 0 && (header_.flags & kNeedsChecksum) != 0) {
      CompleteChecksum(frame_, header_.checksum_start, header_.checksum_start + header_.checksum_offset);
    }
    return true;
  }

  // Takes the headers of a large TCP segment apart, to cut its data into segments of the size that the host asks.
  bool ParseSegments() {
    segment_size_ = 0;
    if (frame_.size() < kEthernetHeader + 20 || Get16(&frame_[12]) != kIp4Type) return false;
    const uint8_t* ip = &frame_[kEthernetHeader];
    const size_t ip_size = (ip[0] & 0x0F) * size_t{4};
    if ((ip[0] >> 4) != 4 || ip_size < 20 || ip[9] != kTcpProtocol) return false;
    const size_t tcp_at = kEthernetHeader + ip_size;
    if (frame_.size() < tcp_at + 20) return false;
    headers_ = tcp_at + (frame_[tcp_at + 12] >> 4) * size_t{4};
    if (frame_.size() < headers_ || header_.segment_size == 0) return false;
    segment_size_ = header_.segment_size;
    const size_t data = frame_.size() - headers_;
    pieces_ = data == 0 ? 1 : (data + segment_size_ - 1) / segment_size_;
    return true;
  }

  size_t NextFrame(MutableByteSpan buffer) {
    const size_t index = next_++;
    if (segment_size_ == 0) {
      const size_t size = std::min(frame_.size(), buffer.size());
      std::memcpy(buffer.data(), frame_.data(), size);
      return size;
    }
    const size_t offset = index * segment_size_;
    const size_t data = std::min<size_t>(segment_size_, frame_.size() - headers_ - offset);
    const size_t size = headers_ + data;
    if (size > buffer.size()) return 0;
    uint8_t* frame = buffer.data();
    std::memcpy(frame, frame_.data(), headers_);
    std::memcpy(frame + headers_, frame_.data() + headers_ + offset, data);

    uint8_t* ip = frame + kEthernetHeader;
    const size_t ip_size = (ip[0] & 0x0F) * size_t{4};
    Put16(ip + 2, static_cast<UINT16>(size - kEthernetHeader));
    Put16(ip + 4, static_cast<UINT16>(Get16(ip + 4) + index));
    Put16(ip + 10, 0);
    const UINT16 ip_sum = static_cast<UINT16>(~NetChecksumBlock({ip, ip_size}));
    std::memcpy(ip + 10, &ip_sum, sizeof(ip_sum));

    uint8_t* tcp = ip + ip_size;
    Put32(tcp + 4, Get32(tcp + 4) + static_cast<UINT32>(offset));
    if (index + 1 != pieces_) tcp[13] &= static_cast<uint8_t>(~(kFin | kPush));
    if (index != 0) tcp[13] &= static_cast<uint8_t>(~kCwr);
    const size_t tcp_size = size - kEthernetHeader - ip_size;
    uint8_t pseudo_header[12] = {};
    std::memcpy(pseudo_header, ip + 12, 8);
    pseudo_header[9] = kTcpProtocol;
    Put16(pseudo_header + 10, static_cast<UINT16>(tcp_size));
    Put16(tcp + 16, 0);
    const UINT16 tcp_sum = static_cast<UINT16>(
        ~NetChecksumAdd(NetChecksumBlock(BytesOf(pseudo_header)), NetChecksumBlock({tcp, tcp_size})));
    std::memcpy(tcp + 16, &tcp_sum, sizeof(tcp_sum));
    return size;
  }

  ifreq request_{};
  Descriptor device_;
  Descriptor control_{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};

  std::vector<uint8_t> piece_ = std::vector<uint8_t>(kLargestPiece);
  VnetHeader header_{};
  MutableByteSpan frame_;    // the piece that was read last, behind its vnet header
  size_t segment_size_ = 0;  // 0 for a plain frame
  size_t headers_ = 0;       // the size of a segment's headers
  size_t pieces_ = 0;        // the frames in it
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<Wire> OpenTap(const std::string& name) { return std::make_unique<Tap>(name); }

}  // namespace board
