#include "diskwire/session/login.h"

#include <algorithm>

#include "diskwire/session/chap.h"
#include "diskwire/settings/text_forms.h"
#include "lib/base/number.h"
#include "lib/services/event.h"

namespace diskwire {
namespace {

// For the whole login, from when its first request goes out, so that a target that answers each request late, or in
// many pieces, can't draw it out beyond what a silent one costs.
constexpr Interval kPatience = Seconds(16);
// Mutual CHAP takes four; the rest are for responses that come in pieces.
constexpr int kMostExchanges = 16;

enum Stage : UINT8 { kSecurity = 0, kOperational = 1, kFullFeature = 3 };
constexpr UINT8 kStageBits = 3;
constexpr int kCurrentStageShift = 2;
constexpr UINT8 kTransit = 0x80;
constexpr UINT8 kContinue = 0x40;

enum StatusClass : UINT8 { kSuccess, kRedirection, kInitiatorError, kTargetError };
enum InitiatorErrorDetail : UINT8 {
  kAuthenticationFailure = 1,
  kAuthorizationFailure,
  kTargetNotFound,
  kTargetRemoved,
};

// The target's refusal, told apart as far as its status lets us.
Error IScsiRefusalOf(const ResponseHeader& response) {
  if (response.status_class == kTargetError) return Error(EFI_NOT_READY);
  switch (response.status_detail) {
    case kAuthenticationFailure:
    case kAuthorizationFailure: return Error(EFI_ACCESS_DENIED);
    case kTargetNotFound:
    case kTargetRemoved: return Error(EFI_NOT_FOUND);
    default: return Error(EFI_PROTOCOL_ERROR);
  }
}

constexpr AsciiView YesOrNo(bool value) { return value ? "Yes" : "No"; }

Result<void> IScsiOfferOperationalKeys(const SessionValues& values, Bytes& text) {
  TRY(IScsiAppendKey(text, "HeaderDigest", "None"));
  TRY(IScsiAppendKey(text, "DataDigest", "None"));
  TRY(IScsiAppendKey(text, "ErrorRecoveryLevel", values.ErrorRecoveryLevel));
  TRY(IScsiAppendKey(text, "InitialR2T", YesOrNo(values.InitialR2T)));
  TRY(IScsiAppendKey(text, "ImmediateData", YesOrNo(values.ImmediateData)));
  TRY(IScsiAppendKey(text, "MaxRecvDataSegmentLength", kOurSegmentLimit));
  TRY(IScsiAppendKey(text, "MaxBurstLength", values.MaxBurstLength));
  TRY(IScsiAppendKey(text, "FirstBurstLength", values.FirstBurstLength));
  TRY(IScsiAppendKey(text, "MaxConnections", values.MaxConnections));
  TRY(IScsiAppendKey(text, "DataPDUInOrder", "Yes"));
  TRY(IScsiAppendKey(text, "DataSequenceInOrder", "Yes"));
  TRY(IScsiAppendKey(text, "DefaultTime2Wait", values.DefaultTime2Wait));
  TRY(IScsiAppendKey(text, "DefaultTime2Retain", values.DefaultTime2Retain));
  return IScsiAppendKey(text, "MaxOutstandingR2T", values.MaxOutstandingR2T);
}

Result<void> IScsiAcceptOperationalKeys(KeyList& keys, SessionValues& values) {
  constexpr UINT32 kHighestRecoveryLevel = 2, kLongestTime = 3600;
  constexpr UINT32 kShortestSegment = 512, kLongestSegment = 0xFF'FFFF;
  const auto lower = [&keys](UINT32& ours, AsciiView key, UINT32 minimum, UINT32 maximum) -> Result<void> {
    ours = std::min(ours, TRY(keys.TakeNumber(key, minimum, maximum)));
    return {};
  };

  for (const AsciiView digest : {"HeaderDigest", "DataDigest"}) {
    if (keys.IScsiTakeKey(digest) != "None") return Error(EFI_PROTOCOL_ERROR);
  }
  TRY(lower(values.ErrorRecoveryLevel, "ErrorRecoveryLevel", 0, kHighestRecoveryLevel));
  if (!values.InitialR2T) values.InitialR2T = TRY(keys.TakeRequired("InitialR2T")) == "Yes";
  values.ImmediateData &= TRY(keys.TakeRequired("ImmediateData")) == "Yes";
  if (constexpr AsciiView kKey = "MaxRecvDataSegmentLength"; keys.Has(kKey)) {
    values.MaxRecvDataSegmentLength = TRY(keys.TakeNumber(kKey, kShortestSegment, kLongestSegment));
  }
  TRY(lower(values.MaxBurstLength, "MaxBurstLength", 0, UINT32_MAX));
  if (!values.InitialR2T || values.ImmediateData) {
    TRY(lower(values.FirstBurstLength, "FirstBurstLength", 0, UINT32_MAX));
  }
  TRY(lower(values.MaxConnections, "MaxConnections", 1, UINT16_MAX));
  const UINT32 time_to_wait = TRY(keys.TakeNumber("DefaultTime2Wait", 0, kLongestTime));
  values.DefaultTime2Wait = time_to_wait == 0 ? 0 : std::max(values.DefaultTime2Wait, time_to_wait);
  TRY(lower(values.DefaultTime2Retain, "DefaultTime2Retain", 0, kLongestTime));
  TRY(lower(values.MaxOutstandingR2T, "MaxOutstandingR2T", 1, UINT16_MAX));

  // These only declare something, or our offer has decided them.
  for (const AsciiView key : {"SessionType", "TargetAlias", "TargetPortalGroupTag", "InitialR2T", "DataPDUInOrder",
                              "DataSequenceInOrder", "FirstBurstLength"}) {
    keys.IScsiTakeKey(key);
  }
  return keys.IsEmpty() ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
}

// Takes the first of the addresses that has the form "address" or "address:port[,tag]".
Result<void> IScsiApplyRedirect(ByteSpan text, IScsiSessionSettings& settings) {
  KeyList keys = TRY(KeyList::IScsiParseKeys(text));
  EFI_STATUS status = EFI_NOT_FOUND;
  while (const std::optional<AsciiView> value = keys.IScsiTakeKey("TargetAddress")) {
    const auto [host, rest, has_port] = SplitOnce(*value, ':');
    const UINTN port = has_port ? AsciiStrParseDecimal(rest).ValueOr(SIZE_MAX) : kDefaultPort;
    if (host.empty() || !AsciiCharIsDecimalDigit(host.front()) || host.contains(',') || port > UINT16_MAX) continue;
    const Result<Ip4Address> address = IScsiIp4FromText(host);
    status = address.Status();
    if (!address) continue;
    settings.TargetIp = *address;
    settings.TargetPort = static_cast<UINT16>(port);
    break;
  }
  return status;
}

class Login {
 public:
  Login(IScsiConnRecord& connection, Account& account, bool is_reinstatement)
      : connection_(connection), account_(account), is_reinstatement_(is_reinstatement), chap_(account.AuthConfig) {}

  Result<void> Run() {
    const Deadline deadline = TRY(Deadline::After(kPatience));
    for (int exchange = 0; exchange < kMostExchanges && stage_ != kFullFeature; ++exchange) {
      TRY(IScsiLoginSend(deadline));
      const ResponseHeader response = TRY(connection_.ReadHeader(deadline));
      if (response.Kind() != kLoginResponse) return Error(EFI_PROTOCOL_ERROR);
      TRY(IScsiHandleLoginResponse(response, TRY(connection_.ReadSegment(response, deadline))));
    }
    return stage_ == kFullFeature ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
  }

 private:
  Stage WantedStage() const { return stage_ == kSecurity ? kOperational : kFullFeature; }

  // Tells whether we ask to move on.
  Result<bool> AppendKeys(Bytes& text) {
    if (stage_ == kOperational) {
      TRY(IScsiOfferOperationalKeys(connection_.values, text));
      return true;
    }
    if (!is_introduced_) {
      TRY(IScsiAppendKey(text, "InitiatorName", account_.InitiatorName.View()));
      TRY(IScsiAppendKey(text, "SessionType", "Normal"));
      TRY(IScsiAppendKey(text, "TargetName", account_.Settings.TargetName.View()));
    }
    return chap_.IScsiChapOnRequest(text);
  }

  // While a response is incomplete, an empty request asks for the rest.
  Result<void> IScsiLoginSend(const Deadline& deadline) {
    Bytes text;
    if (!response_continues_) transit_asked_ = TRY(AppendKeys(text));
    const UINT8 transit = transit_asked_ && !response_continues_ ? kTransit : 0;
    RequestHeader request = {.opcode = UINT8{kLoginRequest} | kImmediate,
                             .flags = static_cast<UINT8>(transit | stage_ << kCurrentStageShift | WantedStage()),
                             .session = {account_.Settings.IsId, connection_.Tsih},
                             .task_tag = connection_.InitiatorTaskTag,
                             .CmdSN = connection_.CmdSN};
    request.connection_id = connection_.Cid;
    return connection_.SendPdu(deadline, request, text);
  }

  bool FitsRequest(const ResponseHeader& response) const {
    const bool may_transit =
        transit_asked_ && !response.Has(kContinue) && (response.flags & kStageBits) == WantedStage();
    return (response.flags >> kCurrentStageShift & kStageBits) == stage_ && (may_transit || !response.Has(kTransit)) &&
           response.session.isid == account_.Settings.IsId && response.task_tag == connection_.InitiatorTaskTag;
  }

  Result<void> FollowNumbering(const ResponseHeader& response) {
    if (is_introduced_) {
      connection_.IScsiAdvanceCmdWindow(response);
      return IScsiCheckSequence(connection_.ExpStatSN, response.StatSN);
    }
    if (!is_reinstatement_ && response.ExpCmdSN != connection_.CmdSN) return Error(EFI_PROTOCOL_ERROR);
    connection_.ExpStatSN = response.StatSN + 1;
    connection_.MaxCmdSN = response.MaxCmdSN;
    return {};
  }

  Result<void> AcceptKeys(ByteSpan text) {
    KeyList keys = TRY(KeyList::IScsiParseKeys(text));
    if (stage_ == kOperational) return IScsiAcceptOperationalKeys(keys, connection_.values);
    if (!std::exchange(is_introduced_, true)) {
      const UINT32 tag = TRY(keys.TakeNumber("TargetPortalGroupTag", 0, UINT16_MAX));
      connection_.TargetPortalGroupTag = static_cast<UINT16>(tag);
    }
    return chap_.IScsiChapOnResponse(keys);
  }

  Result<void> IScsiHandleLoginResponse(const ResponseHeader& response, ByteSpan text) {
    if (response.status_class == kRedirection && !text.empty()) {
      // A redirection that leads nowhere is no answer that we can use.
      if (const Result<void> redirected = IScsiApplyRedirect(text, account_.Settings); !redirected) {
        return Error(redirected.Status() == EFI_NOT_FOUND ? EFI_PROTOCOL_ERROR : redirected.Status());
      }
      return Error(EFI_MEDIA_CHANGED);
    }
    if (response.status_class == kInitiatorError || response.status_class == kTargetError) {
      return IScsiRefusalOf(response);
    }
    if (response.status_class != kSuccess || !FitsRequest(response)) return Error(EFI_PROTOCOL_ERROR);
    TRY(FollowNumbering(response));
    TRY(gathered_.AppendAll(text));
    response_continues_ = response.Has(kContinue);
    if (response_continues_) return {};

    TRY(AcceptKeys(std::exchange(gathered_, {})));
    if (response.Has(kTransit)) stage_ = WantedStage();
    if (stage_ == kFullFeature) connection_.Tsih = response.session.tsih;
    return {};
  }

  IScsiConnRecord& connection_;
  Account& account_;
  bool is_reinstatement_;
  IScsiChapState chap_;
  Stage stage_ = kSecurity;
  // The target has answered the request with our names.
  bool is_introduced_ = false;
  bool transit_asked_ = false;
  bool response_continues_ = false;
  Bytes gathered_;
};

}  // namespace

Result<void> IScsiConnLoginRun(IScsiConnRecord& connection, Account& account, bool is_reinstatement) {
  return Login(connection, account, is_reinstatement).Run();
}

}  // namespace diskwire
