// An iSCSI target that only plays back bytes, and notes what it is sent. The firmware's time passes only where the
// script pauses.
#pragma once

#include <algorithm>
#include <vector>

#include "diskwire/session/command.h"
#include "diskwire/session/login.h"

class ScriptedTarget final : public diskwire::Stream {
 public:
  // Each unit is taken `send_delay` after it is offered, unless the deadline passes first.
  Result<void> IScsiTcpSend(std::initializer_list<ByteSpan> pieces, const Deadline& deadline) override {
    Stall(send_delay);
    if (deadline.HasPassed()) return Error(EFI_TIMEOUT);
    std::vector<UINT8>& unit = sent.emplace_back();
    for (const ByteSpan piece : pieces) unit.insert(unit.end(), piece.begin(), piece.end());
    return {};
  }

  // What is added to the script after this comes `delay` later.
  void Pause(Interval delay) { pauses_.push_back({script.size(), delay}); }

  Result<void> IScsiTcpReceive(MutableByteSpan buffer, const Deadline& deadline) override {
    for (; next_pause_ < pauses_.size() && pauses_[next_pause_].at < played_ + buffer.size(); ++next_pause_) {
      Stall(pauses_[next_pause_].delay);
    }
    if (buffer.size() > script.size() - played_ || deadline.HasPassed()) return Error(EFI_TIMEOUT);
    std::ranges::copy(ByteSpan(script).subspan(played_, buffer.size()), buffer.begin());
    played_ += buffer.size();
    return {};
  }

  std::vector<UINT8> script;
  std::vector<std::vector<UINT8>> sent;
  Interval send_delay;

 private:
  struct Delay {
    size_t at;
    Interval delay;
  };

  size_t played_ = 0;
  std::vector<Delay> pauses_;
  size_t next_pause_ = 0;
};

inline diskwire::Account AccountWith(diskwire::ChapType type) {
  diskwire::Account account = {.InitiatorName = {"iqn.us"}};
  account.Settings.TargetName = {"iqn.them"};
  account.AuthConfig = {type, {"us"}, {"our-own-secret"}, {"them"}, {"targets-secret"}};
  return account;
}
