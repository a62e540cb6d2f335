// The keys of a login's security stage: no authentication, or CHAP with MD5 (RFC 1994), one-way or mutual.
#pragma once

#include "diskwire/session/keys.h"
#include "diskwire/session/md5.h"
#include "diskwire/settings/records.h"

namespace diskwire {

// A secret of fewer characters makes no response: it could be guessed.
inline constexpr size_t kShortestChapSecret = 11;

class IScsiChapState {
 public:
  explicit IScsiChapState(const ISCSI_NIC_CHAP_SETTINGS& settings) : settings_(settings) {}

  // Appends the keys that are due, and tells whether we are ready to leave the stage.
  Result<bool> IScsiChapOnRequest(Bytes& text);
  // EFI_SECURITY_VIOLATION for a target that fails to prove itself.
  Result<void> IScsiChapOnResponse(KeyList& keys);

 private:
  // Each names what is sent, and then answered.
  enum class Step { kMethod, kAlgorithm, kProof, kDone };

  Result<void> AppendProof(Bytes& text);
  Result<void> AnswerChallenge(KeyList& keys);
  Result<void> IScsiChapVerifyTarget(KeyList& keys) const;

  const ISCSI_NIC_CHAP_SETTINGS& settings_;
  Step step_ = Step::kMethod;
  Md5Digest our_response_ = {};
  UINT8 our_identifier_ = 0;
  std::array<UINT8, 16> our_challenge_ = {};
};

}  // namespace diskwire
