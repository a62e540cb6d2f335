// What a network card is plugged into.
#pragma once

#include <memory>
#include <string>

#include "board/core/device.h"
#include "lib/base/bytes.h"

namespace board {

// Nothing here blocks. Like a real wire, it may lose a frame and tell nobody.
class Wire {
 public:
  virtual ~Wire() = default;

  virtual void Send(ByteSpan frame) = 0;
  // The length of the next frame, which is cut to fit `buffer`; 0 when there is none.
  virtual size_t Receive(MutableByteSpan buffer) = 0;
  // Makes the sleep end when a frame comes. True if a peer outside this process could send one.
  virtual bool Await(Idle& idle) = 0;

  // Whether a peer inside this process has already answered.
  virtual bool HasAnswer() const { return false; }
  virtual bool IsUp() const { return true; }
};

// Both end the process if the host refuses.
std::unique_ptr<Wire> OpenTap(const std::string& name);
// The network 10.0.2.0/24, behind a gateway at 10.0.2.2 that gives leases and serves `tftp_folder` unless that is
// empty.
std::unique_ptr<Wire> OpenUserNetwork(const std::string& tftp_folder);

}  // namespace board
