// Joins the fragments of the IPv4 datagrams that the board sends, for a peer that can't be trusted with them.
#pragma once

#include <vector>

#include "lib/base/bytes.h"

namespace board {

// The board sends a datagram's fragments together and once each, so one datagram at a time is enough.
class Reassembly {
 public:
  // A frame that is no fragment comes back as it is. For a fragment the answer is empty, until the last to come gives
  // a frame with the whole datagram, which lasts until the next call.
  ByteSpan Add(ByteSpan frame);

 private:
  UINT16 identification_ = 0;
  std::vector<UINT8> headers_;
  std::vector<UINT8> payload_;
  size_t received_ = 0;
  bool has_end_ = false;
  std::vector<UINT8> whole_;
};

}  // namespace board
