// ping: sends echo requests to a host, and tells of the replies.

#include <algorithm>

#include "lib/net/checksum.h"
#include "lib/net/interface.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "lib/shell/command.h"
#include "lib/shell/numbers.h"
#include "shell/commands/network/config_item.h"
#include "shell/commands/network/messages.h"
#include "shell/commands/network/ping_families.h"
#include "uefi/architectural.h"

namespace shell::network1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {
    {u"-l", OptionValue}, {u"-n", OptionValue}, {u"-s", OptionValue}, {u"-_s", OptionValue}, {u"-_ip6"}};

constexpr UINT32 kDefaultCount = 10;
constexpr UINT32 kHighestCount = 10000;
constexpr UINT32 kLargestEcho = 32768;
constexpr UINT64 kTimeoutMs = 5000;

// How a message begins. Only we read the last two fields, so they are in the processor's byte order.
struct Echo {
  UINT8 type;
  UINT8 code;
  UINT16 checksum;
  UINT16 identifier;
  UINT16 sequence;
  UINT64 tick;
};
static_assert(sizeof(Echo) == 16);

// Timer 0 of the processor.
class TickSource {
 public:
  explicit TickSource(EFI_CPU_ARCH_PROTOCOL& cpu) : cpu_(cpu) {
    UINT64 period = 0;
    if (EFI_ERROR(cpu.GetTimerValue(&cpu, 0, &tick_, &period)) || period == 0) period = kAssumedPeriod;
    ticks_per_ms_ = std::max<UINT64>(kFemtosecondsPerMs / period, 1);
  }

  UINT64 Now() {
    UINT64 tick = 0;
    UINT64 period = 0;
    return tick_ = EFI_ERROR(cpu_.GetTimerValue(&cpu_, 0, &tick, &period)) ? tick_ + kAssumedStep : tick;
  }

  UINT64 MsSince(UINT64 earlier) { return Now() > earlier ? (tick_ - earlier) / ticks_per_ms_ : 0; }

 private:
  static constexpr UINT64 kFemtosecondsPerMs = 1'000'000'000'000;
  // When the processor gives no period: that of a counter at 2.793 GHz, in femtoseconds, so that the times shown are
  // of the right order on a common machine.
  static constexpr UINT64 kAssumedPeriod = 358049;
  static constexpr UINT64 kAssumedStep = 1'000'000;

  EFI_CPU_ARCH_PROTOCOL& cpu_;
  UINT64 tick_ = 0;
  UINT64 ticks_per_ms_;
};

struct Plan {
  UINT32 count;
  UINT32 echo_size;
  TextView source;  // as typed
  TextView target;
};

// The head of a message, which may be split among fragments.
Result<Echo> HeadOf(std::span<const EFI_FRAGMENT_DATA> fragments) {
  Echo echo{};
  MutableByteSpan rest = MutableBytesOf(echo);
  for (const auto [length, buffer] : fragments) {
    const size_t count = std::min<size_t>(length, rest.size());
    std::ranges::copy(BytesAt(buffer, count), rest.begin());
    rest = rest.subspan(count);
  }
  if (!rest.empty()) return Error(EFI_BAD_BUFFER_SIZE);
  return echo;
}

// One run. Its events are polled, so all of it happens at the caller's task priority, where a page break can wait.
template <typename Family>
class PingContext {
 public:
  using Address = Family::Address;

  PingContext(Invocation& call, const Plan& plan, EFI_CPU_ARCH_PROTOCOL& cpu, Address source, Address target)
      : call_(call), plan_(plan), clock_(cpu), source_(source), target_(target) {}
  PingContext(const PingContext&) = delete;
  PingContext& operator=(const PingContext&) = delete;

  ~PingContext() {
    if (!ip_) return;
    ip_->Cancel(ip_.Get(), nullptr);
    if (reply_event_ && reply_event_.Check() && reply_.Packet.RxData)
      gBS->SignalEvent(reply_.Packet.RxData->RecycleSignal);
  }

  Result<void> PingRun() {
    TRY(PingChildOpen());
    call_.Print(msg::kPingStart, plan_.target, plan_.echo_size);
    reply_event_ = TRY(Event::Create());
    TRY(PingReceiveArm());
    const Event timer = TRY(Event::Create(EVT_TIMER));
    TRY(SendFirst());
    TRY(timer.SetTimer(TimerPeriodic, Seconds(1)));
    while ((attempts_ < plan_.count || !pending_.empty()) && !ShellLibIsBreakRequested()) {
      ip_->Poll(ip_.Get());
      if (reply_event_.Check()) {
        if (!OnReception()) break;
      } else if (timer.Check()) {
        PingTimerTick();
      }
    }
    PrintTotals();
    return {};
  }

 private:
  struct PingRequestEntry {
    Echo echo;
    Bytes message;
    Event sent;
    Family::TransmitData data;
    Family::Token token;
  };

  Result<EFI_HANDLE> ChooseInterface() {
    const Vector<EFI_HANDLE> interfaces = TRY(HandlesWith(Family::Protocol::kServiceBindingGuid));
    if (interfaces.empty()) return Error(EFI_ABORTED);
    const bool any_source = source_ == Address{};
    if (any_source && Family::IsLinkLocal(target_)) return call_.FailPlain(EFI_INVALID_PARAMETER, msg::kNeedSource);
    for (EFI_HANDLE interface : interfaces) {
      if (any_source && !NetDetectMediaPresent(interface).ValueOr(true)) continue;
      auto* config = TRY(HandleProtocol<typename Family::Config>(interface));
      const Result<Bytes> info = ReadConfigItem(*config, Family::kInfoItem, sizeof(typename Family::Info));
      if (info.Status() == EFI_NOT_STARTED) continue;
      if (!info) return call_.FailPlain(info.Status(), msg::kGetDataFailed, info.Status());
      const auto& details = *ReadAt<typename Family::Info>(info->Span());
      if (const auto source = Family::SourceOn(details, source_)) {
        source_ = *source;
        station_ = Family::StationOf(details, *source);
        return interface;
      }
    }
    return call_.Fail(EFI_NOT_FOUND, msg::kNoInterface);
  }

  Result<void> PingChildOpen() {
    ip_ = TRY(Service<typename Family::Protocol>::Open(TRY(ChooseInterface())));
    const auto settings = Family::Settings(source_, target_);
    const EFI_STATUS status = ip_->Configure(ip_.Get(), &settings);
    if (EFI_ERROR(status)) return call_.FailPlain(status, msg::kConfigFailed, status);
    return {};
  }

  Result<void> PingReceiveArm() {
    reply_ = {.Event = reply_event_.Get(), .Status = EFI_NOT_READY};
    return ip_->Receive(ip_.Get(), &reply_);
  }

  Result<Owned<PingRequestEntry>> PingRequestBuild() {
    Owned<PingRequestEntry> request = TRY(Make<PingRequestEntry>());
    auto& [echo, message, sent, data, token] = *request;
    message = TRY(Bytes::WithSize(plan_.echo_size));
    sent = TRY(Event::Create());
    echo = {.type = Family::kEchoRequest, .sequence = static_cast<UINT16>(sent_ + 1), .tick = clock_.Now()};
    // The rest of the message is zeros.
    if (Family::kCallerSums) echo.checksum = static_cast<UINT16>(~NetChecksumBlock(BytesOf(echo)));
    WriteAt(message.Span(), 0, echo);
    data = Family::Carrying({plan_.echo_size, message.data()}, target_);
    token = {.Event = sent.Get(), .Status = EFI_ABORTED, .Packet = {.TxData = &data}};
    return request;
  }

  Result<void> PingRequestSend() {
    ++attempts_;
    TRY(pending_.Append(TRY(PingRequestBuild())));
    const Result<void> sent = ip_->Transmit(ip_.Get(), &pending_.back()->token);
    if (sent) {
      ++sent_;
    } else {
      pending_.TakeLast();
    }
    return sent;
  }

  Result<void> SendFirst() {
    switch (const EFI_STATUS status = PingRequestSend().Status()) {
      case EFI_SUCCESS: return {};
      case EFI_NOT_READY:
        // The first request is tried again at the next tick, and counts only then.
        --attempts_;
        return {};
      case EFI_NOT_FOUND:
        if (Family::IsMulticast(target_)) return call_.FailPlain(status, msg::kNoSources, plan_.target);
        [[fallthrough]];
      case EFI_NO_MAPPING: return call_.FailPlain(status, msg::kNoRoute, plan_.target, SourceText().View());
      default: return call_.Fail(status, msg::kNetworkFailed, status);
    }
  }

  // As typed, or else the address of the interface that was chosen.
  String SourceText() const {
    if (!plan_.source.empty()) return String::Copy(plan_.source).ValueOr({});
    return Family::ToText(station_).ValueOr({});
  }

  // The driver may still hold the token, even of a request that has been answered.
  void Forget(size_t index) {
    if (!pending_[index]->sent.Check()) ip_->Cancel(ip_.Get(), &pending_[index]->token);
    pending_.Erase(index);
  }

  void PingTimerTick() {
    if (attempts_ < plan_.count && !PingRequestSend() && sent_ != 0) call_.Print(msg::kSendFailed, sent_ + 1);
    while (!pending_.empty() && clock_.MsSince(pending_.front()->echo.tick) > kTimeoutMs) {
      call_.Print(msg::kTimeout, pending_.front()->echo.sequence);
      Forget(0);
    }
  }

  Result<void> OnReception() {
    auto* data = std::exchange(reply_.Packet.RxData, nullptr);
    if (data == nullptr) return Error(EFI_ABORTED);
    const Result<Echo> echo = HeadOf({&data->FragmentTable[0], data->FragmentCount});
    if (echo && echo->type == Family::kEchoReply && echo->code == 0 && data->DataLength == plan_.echo_size &&
        Family::IsIcmpFrom(*data->Header, target_)) {
      PingReplyMatch(*echo, Family::HopsLeft(*data->Header));
    }
    gBS->SignalEvent(data->RecycleSignal);
    return PingReceiveArm();
  }

  void PingReplyMatch(const Echo& echo, UINT8 hops_left) {
    const auto* request = pending_.FindIf(
        [&](const auto& entry) { return entry->echo.sequence == echo.sequence && entry->echo.tick == echo.tick; });
    if (request == nullptr) return;
    const UINT64 ms = clock_.MsSince(echo.tick);
    Forget(pending_.IndexOf(request));
    ++replies_;
    rtt_total_ += ms;
    rtt_low_ = std::min(rtt_low_, ms);
    rtt_high_ = std::max(rtt_high_, ms);
    call_.Print(msg::kReply, plan_.echo_size, plan_.target, echo.sequence, hops_left, ms == 0 ? u'<' : u'=', ms);
  }

  void PrintTotals() const {
    if (sent_ != 0) call_.Print(msg::kTotals, sent_, replies_, (sent_ - replies_) * 100 / sent_, rtt_total_);
    if (replies_ != 0) call_.Print(msg::kRoundTrips, rtt_low_, rtt_high_, rtt_total_ / replies_);
  }

  Invocation& call_;
  const Plan& plan_;
  TickSource clock_;
  Address source_;
  Address station_{};
  Address target_;
  UINT32 attempts_ = 0;
  UINT32 sent_ = 0;
  UINT32 replies_ = 0;
  UINT64 rtt_total_ = 0;
  UINT64 rtt_low_ = UINT64_MAX;
  UINT64 rtt_high_ = 0;
  Vector<Owned<PingRequestEntry>> pending_;  // oldest first
  Event reply_event_;
  Family::Token reply_{};
  Service<typename Family::Protocol> ip_;  // last, so that it goes before the tokens
};

Result<UINT32> NumberOption(Invocation& call, TextView option, UINT32 absent, UINT32 least, UINT32 most) {
  const std::optional<TextView> text = call.Value(option);
  if (!text) return absent;
  const UINTN number = ShellLibTextToUintn(*text).ValueOr(0);
  if (number < least || number > most) return call.InvalidArgument(*text);
  return static_cast<UINT32>(number);
}

template <typename Family>
Result<void> Ping(Invocation& call, Plan plan) {
  using Address = Family::Address;
  const auto parse = [&call](TextView text) -> Result<Address> {
    if (const Result<Address> address = Family::FromText(text)) return *address;
    return call.InvalidArgument(text);
  };
  const std::optional<TextView> source_text = call.Value(u"-s") ? call.Value(u"-s") : call.Value(u"-_s");
  const Address source = source_text ? TRY(parse(*source_text)) : Address{};
  if (call.Arguments().size() != 1) return call.Arguments().empty() ? call.TooFewArguments() : call.TooManyArguments();
  plan.source = source_text.value_or(u"");
  plan.target = call.Argument(0);
  const Address target = TRY(parse(plan.target));

  auto* cpu = FindProtocol<EFI_CPU_ARCH_PROTOCOL>();
  if (cpu == nullptr) return call.Fail(SHELL_UNSUPPORTED, msg::kNetworkFailed, EFI_UNSUPPORTED);
  return PingContext<Family>(call, plan, *cpu, source, target).PingRun() ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

Result<void> PingCommandMain(Invocation& call) {
  const UINT32 count = TRY(NumberOption(call, u"-n", kDefaultCount, 1, kHighestCount));
  const Plan plan = {.count = count,
                     .echo_size = TRY(NumberOption(call, u"-l", sizeof(Echo), sizeof(Echo), kLargestEcho))};
  return call.Has(u"-_ip6") ? Ping<Ip6Family>(call, plan) : Ping<Ip4Family>(call, plan);
}

}  // namespace

extern constexpr Command kPing = {.name = u"ping", .run = PingCommandMain, .help = msg::kPingHelp, .options = kOptions};

}  // namespace shell::network1
