#include "netquad/link/receiver.h"

#include "lib/base/scope.h"

namespace netquad {
namespace {

void Ip4FrameRecycle(EFI_EVENT recycle) { gBS->SignalEvent(recycle); }

}  // namespace

Result<void> Ip4FrameReceiveRequest::Ip4InterfaceReceive(Callback callback, void* context) {
  TRY(completion_.Create<Ip4FrameReceivedWork>(*this));
  callback_ = callback;
  context_ = context;
  return Post();
}

void Ip4FrameReceiveRequest::Resume() {
  if (state_ == State::kIdle && callback_ != nullptr) Ignore(Post());
}

void Ip4FrameReceiveRequest::Ip4InterfaceStopReceive() {
  callback_ = nullptr;
  if (state_ != State::kPosted) return;
  link_.Mnp->Cancel(link_.Mnp.Get(), &token_);
  DeferredEvent::RunDueWork();
}

Result<void> Ip4FrameReceiveRequest::Post() {
  token_ = {.Event = completion_.Get(), .Status = EFI_NOT_READY, .Packet = {}};
  state_ = State::kPosted;
  const Result<void> posted = link_.Mnp->Receive(link_.Mnp.Get(), &token_);
  if (!posted) state_ = State::kIdle;
  return posted;
}

void Ip4FrameReceiveRequest::OnCompleted() {
  state_ = State::kCompleted;
  // With frames in its queue MNP completes a receive while it is being posted. The loop takes these, not the stack.
  if (is_passing_on_) return;
  const ScopedValue passing_on(is_passing_on_, true);
  bool has_failed = false;
  while (state_ == State::kCompleted) {
    state_ = State::kIdle;
    if (!EFI_ERROR(token_.Status) && token_.Packet.RxData != nullptr) {
      PassOn(*token_.Packet.RxData);
    } else if (token_.Status == EFI_ABORTED || std::exchange(has_failed, true)) {
      // A link that fails at once every time must not hold the machine.
      return;
    }
    Resume();
  }
}

void Ip4FrameReceiveRequest::PassOn(const EFI_MANAGED_NETWORK_RECEIVE_DATA& frame) const {
  const NET_BUFFER_FRAGMENT payload[] = {{.FragmentLength = frame.DataLength, .FragmentBuffer = frame.PacketData}};
  Result<Packet> packet = NetBufferFromFragments(payload, 0, 0, BufferLoan(Ip4FrameRecycle, frame.RecycleEvent));
  if (packet && callback_ != nullptr) callback_(context_, *std::move(packet));
}

}  // namespace netquad
