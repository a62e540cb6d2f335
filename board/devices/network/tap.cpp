// A TAP device of the host as a wire.

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/core/descriptor.h"
#include "board/core/machine.h"
#include "board/devices/network/wire.h"

namespace board {
namespace {

class Tap final : public Wire {
 public:
  explicit Tap(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ) RefuseInput("--net: no TAP device can be named '" + name + "'");
    name.copy(request_.ifr_name, name.size());
    request_.ifr_flags = IFF_TAP | IFF_NO_PI;
    device_ = Descriptor(open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!device_ || ioctl(device_.get(), TUNSETIFF, &request_) != 0) {
      RefuseInput("cannot open the TAP device " + name + ": " + std::strerror(errno));
    }
  }

  void Send(ByteSpan frame) override { std::ignore = write(device_.get(), frame.data(), frame.size()); }

  size_t Receive(MutableByteSpan buffer) override {
    const ssize_t length = read(device_.get(), buffer.data(), buffer.size());
    // A deleted device is always ready, and would keep the board from sleeping.
    if (length < 0 && errno == EBADFD) device_ = Descriptor();
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), buffer.size());
  }

  bool Await(Idle& idle) override {
    if (device_) idle.Watch(device_.get(), POLLIN);
    return static_cast<bool>(device_);
  }

  bool IsUp() const override {
    ifreq request = request_;
    return ioctl(control_.get(), SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
  }

 private:
  ifreq request_{};
  Descriptor device_;
  Descriptor control_{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
};

}  // namespace

std::unique_ptr<Wire> OpenTap(const std::string& name) { return std::make_unique<Tap>(name); }

}  // namespace board
