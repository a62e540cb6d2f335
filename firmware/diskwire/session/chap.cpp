#include "diskwire/session/chap.h"

#include <algorithm>

#include "lib/arch/processor.h"
#include "lib/base/format.h"
#include "lib/base/tables.h"
#include "lib/services/protocol.h"
#include "uefi/rng.h"

namespace diskwire {
namespace {

constexpr UINT32 kMd5Algorithm = 5;
constexpr size_t kLongestChallenge = 1024;
constexpr AsciiView kHexPrefix = "0x";

Result<Md5Digest> IScsiChapDigest(UINT8 identifier, AsciiView secret, ByteSpan challenge) {
  if (secret.size() < kShortestChapSecret) return Error(EFI_PROTOCOL_ERROR);
  IScsiMd5State state = Md5Start();
  for (const ByteSpan part : {BytesOf(identifier), BytesOf(secret), challenge}) Md5Feed(state, part);
  return Md5Finish(state);
}

Result<AsciiString> IScsiBytesToHexText(ByteSpan bytes) {
  AsciiString text = TRY(AsciiString::Copy(kHexPrefix));
  for (const UINT8 byte : bytes) TRY(StrAppendFormat(text, "%02X", byte));
  return text;
}

// Reads up to the first character that is no digit. An odd digit at the end is a byte of its own.
Result<Bytes> IScsiHexTextToBytes(AsciiView text) {
  if (StartsWithNoCase(text, kHexPrefix)) text.remove_prefix(kHexPrefix.size());
  Bytes bytes;
  for (size_t index = 0; index < text.size() && AsciiCharIsHexDigit(text[index]); ++index) {
    if (index % 2 == 0) TRY(bytes.Append(0));
    bytes.back() = static_cast<UINT8>(bytes.back() << 4 | AsciiHexCharValue(text[index]));
  }
  return bytes;
}

// Without the firmware's random numbers, a digest of what changes from call to call and from boot to boot: the last
// digest, the clock, the processor's counter and the monotonic count, whose high half counts the boots. That makes
// each challenge new, though not unforeseeable.
void DigestOfTheMoment(MutableByteSpan bytes) {
  constinit static Md5Digest pool = {};
  while (!bytes.empty()) {
    EFI_TIME time{};
    if (EFI_ERROR(gRT->GetTime(&time, nullptr))) time = {};
    UINT64 count = 0;
    gBS->GetNextMonotonicCount(&count);
    const UINT64 ticks = TimerReadVirtualCountRegister();
    IScsiMd5State state = Md5Start();
    for (const ByteSpan part : {ByteSpan(pool), BytesOf(time), BytesOf(count), BytesOf(ticks)}) Md5Feed(state, part);
    pool = Md5Finish(state);
    const size_t length = std::min(bytes.size(), pool.size());
    std::ranges::copy_n(pool.begin(), static_cast<ptrdiff_t>(length), bytes.begin());
    bytes = bytes.subspan(length);
  }
}

void IScsiRandomBytes(MutableByteSpan bytes) {
  auto* source = FindProtocol<EFI_RNG_PROTOCOL>();
  if (source != nullptr && !EFI_ERROR(source->GetRNG(source, nullptr, bytes.size(), bytes.data()))) return;
  DigestOfTheMoment(bytes);
}

}  // namespace

Result<bool> IScsiChapState::IScsiChapOnRequest(Bytes& text) {
  switch (step_) {
    case Step::kMethod:
      TRY(IScsiAppendKey(text, "AuthMethod", settings_.CHAPType == kNoChap ? "None" : "CHAP"));
      return settings_.CHAPType == kNoChap;
    case Step::kAlgorithm: TRY(IScsiAppendKey(text, "CHAP_A", kMd5Algorithm)); return false;
    case Step::kProof: TRY(AppendProof(text)); break;
    case Step::kDone: break;
  }
  return true;
}

Result<void> IScsiChapState::IScsiChapOnResponse(KeyList& keys) {
  switch (step_) {
    case Step::kMethod: {
      const bool uses_chap = settings_.CHAPType != kNoChap;
      if ((TRY(keys.TakeRequired("AuthMethod")) == "CHAP") != uses_chap) return Error(EFI_PROTOCOL_ERROR);
      step_ = uses_chap ? Step::kAlgorithm : Step::kDone;
      break;
    }
    case Step::kAlgorithm:
      TRY(AnswerChallenge(keys));
      step_ = Step::kProof;
      break;
    case Step::kProof:
      if (settings_.CHAPType == kMutualChap) TRY(IScsiChapVerifyTarget(keys));
      step_ = Step::kDone;
      break;
    case Step::kDone: break;
  }
  return {};
}

Result<void> IScsiChapState::AnswerChallenge(KeyList& keys) {
  TRY(keys.TakeNumber("CHAP_A", kMd5Algorithm, kMd5Algorithm));
  const auto identifier = static_cast<UINT8>(TRY(keys.TakeNumber("CHAP_I")));
  const Bytes challenge = TRY(IScsiHexTextToBytes(TRY(keys.TakeRequired("CHAP_C"))));
  if (challenge.size() > kLongestChallenge) return Error(EFI_PROTOCOL_ERROR);
  our_response_ = TRY(IScsiChapDigest(identifier, settings_.CHAPSecret.View(), challenge));
  return {};
}

Result<void> IScsiChapState::AppendProof(Bytes& text) {
  TRY(IScsiAppendKey(text, "CHAP_N", settings_.CHAPName.View()));
  TRY(IScsiAppendKey(text, "CHAP_R", TRY(IScsiBytesToHexText(our_response_)).View()));
  if (settings_.CHAPType != kMutualChap) return {};
  IScsiRandomBytes(MutableBytesOf(our_identifier_));
  IScsiRandomBytes(our_challenge_);
  TRY(IScsiAppendKey(text, "CHAP_I", our_identifier_));
  return IScsiAppendKey(text, "CHAP_C", TRY(IScsiBytesToHexText(our_challenge_)).View());
}

Result<void> IScsiChapState::IScsiChapVerifyTarget(KeyList& keys) const {
  const AsciiView name = TRY(keys.TakeRequired("CHAP_N"));
  const Bytes response = TRY(IScsiHexTextToBytes(TRY(keys.TakeRequired("CHAP_R"))));
  const Md5Digest expected = TRY(IScsiChapDigest(our_identifier_, settings_.ReverseChapSecret.View(), our_challenge_));
  const bool is_genuine = name == settings_.ReverseChapName.View() && BytesEqual(response, expected);
  return is_genuine ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

}  // namespace diskwire
