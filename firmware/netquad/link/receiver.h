// The one receive that the driver keeps posted on a link, whatever becomes of its addresses.
#pragma once

#include "netquad/link/link.h"

namespace netquad {

class Ip4FrameReceiveRequest {
 public:
  // The packet lies in MNP's own buffer, which goes back when the packet is released.
  using Callback = void (*)(void* context, Packet packet);

  explicit Ip4FrameReceiveRequest(Ip4Link& link) : link_(link) {}

  Result<void> Ip4InterfaceReceive(Callback callback, void* context);
  // Posts the receive again, if a failure has ended it.
  void Resume();
  // For good. A frame that has arrived meanwhile is given back.
  void Ip4InterfaceStopReceive();

 private:
  static void Ip4FrameReceivedWork(Ip4FrameReceiveRequest& request) { request.OnCompleted(); }
  Result<void> Post();
  void OnCompleted();
  void PassOn(const EFI_MANAGED_NETWORK_RECEIVE_DATA& frame) const;

  enum class State { kIdle, kPosted, kCompleted };

  Ip4Link& link_;
  // Null when stopped.
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  State state_ = State::kIdle;
  bool is_passing_on_ = false;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN token_{};
  DeferredEvent completion_;
};

}  // namespace netquad
