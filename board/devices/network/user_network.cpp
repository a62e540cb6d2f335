// libslirp as a wire: a private network whose gateway speaks to the world through the host's sockets.

#include <poll.h>
#include <slirp/libslirp.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <vector>

#include "board/core/machine.h"
#include "board/devices/network/reassembly.h"
#include "board/devices/network/wire.h"

namespace board {
namespace {

constexpr UINT32 kNetwork = 0x0A000200;
constexpr UINT32 kMask = 0xFFFFFF00;
constexpr UINT32 kGateway = kNetwork + 2;
constexpr UINT32 kNameServer = kNetwork + 3;
constexpr UINT32 kFirstLease = kNetwork + 15;
// Once this many frames wait, Enqueue drops the newer ones until Receive has made room, so a guest
// that stops reading cannot make the queue grow without end.
constexpr size_t kMostQueuedFrames = 1024;

struct PollFlag {
  int library;
  short host;
};
constexpr PollFlag kPollFlags[] = {{SLIRP_POLL_IN, POLLIN},
                                   {SLIRP_POLL_OUT, POLLOUT},
                                   {SLIRP_POLL_PRI, POLLPRI},
                                   {SLIRP_POLL_ERR, POLLERR},
                                   {SLIRP_POLL_HUP, POLLHUP}};

class UserNetwork final : public Wire {
 public:
  // The callbacks are static because the library keeps the pointer it gets from slirp_new. The
  // object itself goes along as the last argument and comes back as `self`.
  explicit UserNetwork(const std::string& tftp_folder) {
    // Only IPv6, which is off, would ask for timers.
    static constexpr SlirpCb kCallbacks = {
        .send_packet = Enqueue,
        .guest_error = [](const char*, void*) {},
        .clock_get_ns = [](void*) -> int64_t { return Now().count(); },
        .register_poll_fd = [](int, void*) {},
        .unregister_poll_fd = [](int, void*) {},
        .notify = [](void*) {},
    };
    const SlirpConfig config = {.version = 1,
                                .in_enabled = true,
                                .vnetwork = {htonl(kNetwork)},
                                .vnetmask = {htonl(kMask)},
                                .vhost = {htonl(kGateway)},
                                .tftp_path = tftp_folder.empty() ? nullptr : tftp_folder.c_str(),
                                .vdhcp_start = {htonl(kFirstLease)},
                                .vnameserver = {htonl(kNameServer)}};
    slirp_.reset(slirp_new(&config, &kCallbacks, this));
    if (!slirp_) RefuseInput("cannot set up the user-mode network");
  }

  // The library's own reassembly crashes in the build of Debian 12.
  void Send(ByteSpan frame) override {
    // An empty span means that there is nothing to pass on for this frame. slirp_input may answer
    // at once by calling Enqueue, so HasAnswer can be true as soon as Send returns.
    const ByteSpan whole = reassembly_.Add(frame);
    if (!whole.empty()) slirp_input(slirp_.get(), whole.data(), static_cast<int>(whole.size()));
  }

  size_t Receive(MutableByteSpan buffer) override {
    // Frames already queued go out first, and the sockets are looked at only when there are none.
    if (frames_.empty()) ServeSockets();
    if (frames_.empty()) return 0;
    const size_t length = std::min(frames_.front().size(), buffer.size());
    std::copy_n(frames_.front().begin(), length, buffer.begin());
    // The whole frame goes, even if only its beginning fitted into the buffer.
    frames_.pop_front();
    return length;
  }

  bool Await(Idle& idle) override {
    const Duration patience = ListSockets();
    for (const pollfd& socket : sockets_) idle.Watch(socket.fd, socket.events);
    // With no timer pending, the patience is UINT32_MAX milliseconds, about 49 days, so in effect
    // only the sockets end the sleep.
    if (!sockets_.empty()) idle.WakeAt(Now() + patience);
    if (HasAnswer()) idle.WakeAt(Now());
    return !sockets_.empty();
  }

  bool HasAnswer() const override { return !frames_.empty(); }

 private:
  static ssize_t Enqueue(const void* frame, size_t length, void* self) {
    auto& frames = static_cast<UserNetwork*>(self)->frames_;
    const ByteSpan bytes = BytesAt(frame, length);
    if (frames.size() < kMostQueuedFrames) frames.emplace_back(bytes.begin(), bytes.end());
    // A dropped frame is reported as sent too, so the library sees a loss on the wire and not an
    // error.
    return static_cast<ssize_t>(length);
  }

  static int AddSocket(int descriptor, int events, void* self) {
    auto& sockets = static_cast<UserNetwork*>(self)->sockets_;
    pollfd socket{descriptor, 0, 0};
    for (const auto [library, host] : kPollFlags) {
      if ((events & library) != 0) socket.events = static_cast<short>(socket.events | host);
    }
    sockets.push_back(socket);
    // The library keeps this index and hands it to EventsOf, so sockets_ must not change between
    // slirp_pollfds_fill and slirp_pollfds_poll.
    return static_cast<int>(sockets.size() - 1);
  }

  static int EventsOf(int index, void* self) {
    const pollfd& socket = static_cast<UserNetwork*>(self)->sockets_[static_cast<size_t>(index)];
    int events = 0;
    for (const auto [library, host] : kPollFlags) events |= (socket.revents & host) != 0 ? library : 0;
    return events;
  }

  // Tells how long the library can be left alone.
  Duration ListSockets() {
    sockets_.clear();
    // The library only lowers this value, so it has to start at the maximum.
    uint32_t milliseconds = UINT32_MAX;
    slirp_pollfds_fill(slirp_.get(), &milliseconds, AddSocket, this);
    return std::chrono::milliseconds(milliseconds);
  }

  void ServeSockets() {
    // The list is made afresh, since a Send after the last Await may have opened or closed
    // connections and old indices would then name the wrong sockets.
    ListSockets();
    // The timeout of 0 keeps this from blocking. An empty list skips poll, but the library is
    // still called below, so that its own timers and queues move on.
    const bool failed = !sockets_.empty() && poll(sockets_.data(), sockets_.size(), 0) < 0;
    slirp_pollfds_poll(slirp_.get(), failed ? 1 : 0, EventsOf, this);
  }

  Reassembly reassembly_;
  std::deque<std::vector<UINT8>> frames_;
  std::vector<pollfd> sockets_;
  // Declared last and so destroyed first: while slirp_cleanup runs, the members that the callbacks
  // use still exist.
  std::unique_ptr<Slirp, decltype(&slirp_cleanup)> slirp_{nullptr, slirp_cleanup};
};

}  // namespace

std::unique_ptr<Wire> OpenUserNetwork(const std::string& tftp_folder) {
  std::error_code error;
  // The overload with an error code does not throw, so a path that cannot be examined counts as no
  // folder and gets the message below.
  if (!tftp_folder.empty() && !std::filesystem::is_directory(tftp_folder, error)) {
    RefuseInput("--net: " + tftp_folder + " is not a folder");
  }
  return std::make_unique<UserNetwork>(tftp_folder);
}

}  // namespace board
