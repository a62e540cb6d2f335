/*
 * Collects bytes from the descriptor without blocking and decodes them one key ahead. HasKey fills
 * `next_`, TakeKey empties it, and Watch tells an idling board when to look again.
 */
#include "board/devices/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "board/devices/console/key_decoder.h"

namespace board {
namespace {

// The bytes of one key arrive closer together than this.
constexpr std::chrono::milliseconds kSequenceGap{25};

}  // namespace

bool Keyboard::HasKey() {
  // Only a fresh look at the input can show that a sequence has been cut short.
  while (!next_) {
    const DecodedKey decoded = DecodeKey(bytes_, false);
    if (decoded.length == 0 && Receive()) continue;
    // A lone ESC becomes the Esc key after 25 ms without another byte, or at once when the input
    // has ended.
    const bool complete = ended_ || std::chrono::steady_clock::now() - received_at_ >= kSequenceGap;
    const auto [length, key] = decoded.length != 0 ? decoded : DecodeKey(bytes_, complete);
    if (length == 0) return false;
    bytes_.erase(0, length);
    // Empty for bytes without a meaning, and the loop then tries the next ones.
    next_ = key;
  }
  return true;
}

std::optional<EFI_KEY_DATA> Keyboard::TakeKey() { return HasKey() ? std::exchange(next_, std::nullopt) : std::nullopt; }

void Keyboard::Watch(Idle& idle) const {
  // An ended input can stay ready for ever, and would keep waking the board.
  if (ended_) return;
  idle.Watch(input_, POLLIN);
  if (bytes_.empty()) return;
  idle.WakeAt(Now() + kSequenceGap);
  idle.hold_clock = true;
}

bool Keyboard::Receive() {
  pollfd request{.fd = input_, .events = POLLIN, .revents = 0};
  if (ended_ || poll(&request, 1, 0) <= 0) return false;
  std::array<char, 1024> buffer;
  const ssize_t count = read(input_, buffer.data(), buffer.size());
  if (count <= 0) {
    // An interrupted or empty read is tried again later; end of file and other errors are final.
    ended_ = count == 0 || (errno != EINTR && errno != EAGAIN);
    return false;
  }
  bytes_.append(buffer.data(), static_cast<size_t>(count));
  received_at_ = std::chrono::steady_clock::now();
  return true;
}

}  // namespace board
