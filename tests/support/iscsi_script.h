// An iSCSI target that only plays back bytes, and notes what it is sent.
#pragma once

#include <algorithm>
#include <vector>

#include "diskwire/session/command.h"
#include "diskwire/session/login.h"

class ScriptedTarget final : public diskwire::Stream {
 public:
  Result<void> Send(std::initializer_list<ByteSpan> pieces) override {
    std::vector<UINT8>& unit = sent.emplace_back();
    for (const ByteSpan piece : pieces) unit.insert(unit.end(), piece.begin(), piece.end());
    return {};
  }

  Result<void> Receive(MutableByteSpan buffer, UINT64 /*patience*/) override {
    if (buffer.size() > script.size() - played_) return Error(EFI_TIMEOUT);
    std::ranges::copy(ByteSpan(script).subspan(played_, buffer.size()), buffer.begin());
    played_ += buffer.size();
    return {};
  }

  std::vector<UINT8> script;
  std::vector<std::vector<UINT8>> sent;

 private:
  size_t played_ = 0;
};

inline diskwire::Account AccountWith(diskwire::ChapType type) {
  diskwire::Account account = {.InitiatorName = {"iqn.us"}};
  account.Settings.TargetName = {"iqn.them"};
  account.AuthConfig = {type, {"us"}, {"our-own-secret"}, {"them"}, {"targets-secret"}};
  return account;
}
