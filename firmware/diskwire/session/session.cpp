#include "diskwire/session/session.h"

#include <algorithm>
#include <optional>

#include "diskwire/session/chap.h"
#include "diskwire/settings/dhcp.h"
#include "diskwire/settings/initiator_name.h"
#include "lib/base/debug.h"
#include "lib/base/memory.h"
#include "lib/net/address.h"
#include "lib/services/event.h"

namespace diskwire {
namespace {

// A target that restarts is away for a while: so many logins are tried, DefaultTime2Wait apart (at least a second),
// and none is begun once the patience is spent, since a silent network costs each try its connection's timeout. No
// wait between them outlasts the patience, whatever the target asked for. Once a target has outlasted that, each later
// command tries one login, so that a dead target fails a read without delay.
constexpr int kReinstatementTries = 16;
constexpr Interval kReinstatementPatience = Seconds(60);
// How often a wait between logins looks at the patience.
constexpr Interval kWaitStep = Milliseconds(10);

struct Cause {
  EFI_STATUS status;
  AsciiView text;
};

constexpr Cause kLoginFailures[] = {
    {EFI_ACCESS_DENIED, "the target refused our authentication"},
    {EFI_SECURITY_VIOLATION, "the target's proof of its identity is wrong"},
    {EFI_NOT_FOUND, "the target has no such name"},
    {EFI_NOT_READY, "the target can't take a login now"},
    {EFI_PROTOCOL_ERROR, "a protocol error"},
    {EFI_MEDIA_CHANGED, "the target sent the login on once more"},
    {EFI_END_OF_FILE, "the target closed the connection in the midst of the login"},
    {EFI_NO_MEDIA, "the interface has no link"},
};

// What the connection's own failures come to.
constexpr EFI_STATUS kUnreachable[] = {
    EFI_TIMEOUT,          EFI_NO_RESPONSE,          EFI_NO_MAPPING,       EFI_NETWORK_UNREACHABLE,
    EFI_HOST_UNREACHABLE, EFI_PROTOCOL_UNREACHABLE, EFI_PORT_UNREACHABLE, EFI_CONNECTION_REFUSED,
    EFI_CONNECTION_RESET, EFI_CONNECTION_FIN,
};

AsciiView CauseOf(EFI_STATUS status) {
  if (const Cause* cause = std::ranges::find(kLoginFailures, status, &Cause::status);
      cause != std::end(kLoginFailures)) {
    return cause->text;
  }
  if (std::ranges::find(kUnreachable, status) != std::end(kUnreachable)) return "the target is unreachable";
  return "an error of the initiator's";
}

bool WasAnswered(const Result<void>& command) { return command || command.Status() == EFI_BAD_BUFFER_SIZE; }

// Whichever gave the target's address (the settings, a root path or a redirection), no connection is opened to a
// broadcast address, a group or an address that no host has.
std::optional<AsciiView> TargetAddressFault(const IScsiSessionSettings& settings) {
  return NetIp4PeerAddressFault(settings.TargetIp, settings.LocalIp, settings.SubnetMask);
}

// One line on the debug port for each login that fails, and never a secret.
void IScsiReportLoginFailure(const IScsiSessionSettings& settings, EFI_STATUS status) {
  const EFI_IPv4_ADDRESS& target = settings.TargetIp;
  const std::optional<AsciiView> fault = status == EFI_INVALID_PARAMETER ? TargetAddressFault(settings) : std::nullopt;
  DebugMessage(DBGLVL_ERROR,
               fault ? "Diskwire: no login to %a at %d.%d.%d.%d:%d: the address %a (%r)\n"
                     : "Diskwire: no login to %a at %d.%d.%d.%d:%d: %a (%r)\n",
               settings.TargetName.View(), target.Addr[0], target.Addr[1], target.Addr[2], target.Addr[3],
               UINT16{settings.TargetPort}, fault.value_or(CauseOf(status)), status);
}

// One line for each setting that keeps an interface that is to log in from trying, which names no secret.
Error RefuseAccount(EFI_STATUS status, AsciiView why) {
  DebugMessage(DBGLVL_ERROR, "Diskwire: no login: %a (%r)\n", why, status);
  return Error(status);
}

// The interface's stored settings, where they ask for a login.
std::optional<ISCSI_NIC_CONNECTION_SETTINGS> EnabledSettingsOf(EFI_HANDLE nic) {
  const Result<String> name = MacStringOf(nic);
  if (!name) return std::nullopt;
  const Result<ISCSI_NIC_CONNECTION_SETTINGS> settings = ReadConnectionSettings(*name);
  if (!settings || settings->Enabled == 0) return std::nullopt;
  return *settings;
}

// The initiator's own settings that no target should be tried with. A short secret would fail the login later.
Result<void> IScsiCheckAccount(const ISCSI_NIC_CHAP_SETTINGS& chap) {
  if (UsesOneSecretBothWays(chap)) {
    return RefuseAccount(EFI_INVALID_PARAMETER, "mutual CHAP has the same secret in both directions");
  }
  if (chap.CHAPType != kNoChap && chap.CHAPSecret.View().size() < kShortestChapSecret) {
    return RefuseAccount(EFI_PROTOCOL_ERROR, "the CHAP secret is too short");
  }
  if (chap.CHAPType == kMutualChap && chap.ReverseChapSecret.View().size() < kShortestChapSecret) {
    return RefuseAccount(EFI_PROTOCOL_ERROR, "the reverse CHAP secret is too short");
  }
  return {};
}

}  // namespace

IScsiSessionRecord::~IScsiSessionRecord() { MemZero(&account_.AuthConfig, sizeof(account_.AuthConfig)); }

// An interface without settings, or not to log in, says nothing: most never do.
Result<void> IScsiSessionRecord::IScsiLoadSessionSettings(EFI_HANDLE nic) {
  nic_ = nic;
  const Result<TextField<kNameSize>> initiator = ReadInitiatorName();
  if (!initiator) {
    return EnabledSettingsOf(nic) ? RefuseAccount(initiator.Status(), "the initiator has no name")
                                  : Error(initiator.Status());
  }
  account_.InitiatorName = *initiator;
  const String name = TRY(MacStringOf(nic));
  account_.Settings = {TRY(ReadConnectionSettings(name)), {}, {}, {}};
  if (account_.Settings.Enabled == 0) return Error(EFI_ABORTED);
  const Result<ISCSI_NIC_CHAP_SETTINGS> chap = ReadChapSettings(name);
  if (!chap) return RefuseAccount(chap.Status(), "the CHAP settings can't be read");
  account_.AuthConfig = *chap;
  TRY(IScsiCheckAccount(account_.AuthConfig));
  if (account_.Settings.InitiatorFromDhcp == 0) return {};
  const Result<void> lease = IScsiRunDhcp(nic, account_.Settings);
  return lease ? lease : RefuseAccount(lease.Status(), "DHCP gave no lease that fits");
}

Result<void> IScsiSessionRecord::IScsiSessionStart(EFI_HANDLE child) {
  child_ = child;
  Result<Owned<Link>> login = LogIn();
  // To where the target sends it, once: a target that sends it on again, even to itself, gets no further login.
  if (login.Status() == EFI_MEDIA_CHANGED) login = LogIn();
  if (!login) {
    IScsiReportLoginFailure(account_.Settings, login.Status());
    return login.Status();
  }
  Owned<Link> link = std::move(*login);
  link->parenthood = ProtocolUse::Open(link->channel.Child(), EFI_TCP4_PROTOCOL_GUID, gImageHandle, child,
                                       EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)
                         .ValueOr({});
  has_logged_in_ = true;
  is_given_up_ = false;
  portal_group_ = link->connection.TargetPortalGroupTag;
  time_to_wait_ = Seconds(link->connection.values.DefaultTime2Wait);
  link_ = std::move(link);
  return {};
}

Result<Owned<IScsiSessionRecord::Link>> IScsiSessionRecord::LogIn() {
  TRY(CheckMedia(nic_));
  if (TargetAddressFault(account_.Settings)) return Error(EFI_INVALID_PARAMETER);
  Owned<Link> link = TRY(Make<Link>());
  link->connection.Cid = CidCounter_++;
  TRY(link->channel.IScsiTcpOpen(nic_, account_.Settings));
  TRY(link->channel.IScsiTcpConnect());
  const Result<void> login = IScsiConnLoginRun(link->connection, account_, has_logged_in_);
  // The target was reached, so a connection that ends now was ended by it.
  if (login.Status() == EFI_CONNECTION_FIN || login.Status() == EFI_CONNECTION_RESET) return Error(EFI_END_OF_FILE);
  if (!login) return Error(login.Status());
  return link;
}

// The logins take time of their own, so once the waits would add up to the patience, the next one can't fit in what is
// left of it and the re-login ends at once. Any other wait ends it when the patience does.
Result<void> IScsiSessionRecord::IScsiSessionRelogin() {
  const Interval time_to_wait = std::max(time_to_wait_, Seconds(1));
  const Deadline patience = TRY(Deadline::After(kReinstatementPatience));
  Deadline next_login = TRY(Deadline::Reusable());
  const int tries = is_given_up_ ? 1 : kReinstatementTries;
  is_given_up_ = true;  // until a login succeeds
  Interval waits;       // so far, and the next one
  for (int attempt = 1;; ++attempt) {
    const Result<void> login = IScsiSessionStart(child_);
    waits += time_to_wait;
    if (login || attempt == tries || !has_logged_in_ || waits >= kReinstatementPatience) return login;
    TRY(next_login.Restart(time_to_wait));
    while (!next_login.HasPassed() && !patience.HasPassed()) Stall(kWaitStep);
    if (patience.HasPassed()) return login;
  }
}

void IScsiSessionRecord::IScsiSessionDrop() {
  link_.Reset();
  CidCounter_ = 1;
}

Result<void> IScsiSessionRecord::TryCommand(ScsiRequest& request) {
  if (!link_) return Error(EFI_DEVICE_ERROR);
  const Result<void> command = IScsiRunCommand(link_->connection, account_.Settings.BootLun, request);
  if (!WasAnswered(command)) IScsiSessionDrop();
  return command;
}

// A closed command window counts as a failure too: between commands nobody reads the news that would open it.
Result<void> IScsiSessionRecord::Execute(ScsiRequest& request) {
  if (!has_logged_in_) return Error(EFI_DEVICE_ERROR);
  if (const Result<void> first = TryCommand(request); WasAnswered(first)) return first;
  if (!IScsiSessionRelogin()) return Error(EFI_DEVICE_ERROR);
  return TryCommand(request);
}

void IScsiSessionRecord::Abort() {
  has_logged_in_ = false;
  if (link_) link_->channel.IScsiTcpAbort();
}

void IScsiSessionRecord::ReleaseChild() {
  if (link_) link_->parenthood.Close();
}

bool IScsiNicUsesDhcp(EFI_HANDLE nic) {
  const std::optional<ISCSI_NIC_CONNECTION_SETTINGS> settings = EnabledSettingsOf(nic);
  return settings && settings->InitiatorFromDhcp != 0;
}

}  // namespace diskwire
