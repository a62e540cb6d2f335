#include "diskwire/session/session.h"

#include "diskwire/settings/dhcp.h"
#include "diskwire/settings/initiator_name.h"
#include "lib/base/memory.h"

namespace diskwire {
namespace {

bool WasAnswered(const Result<void>& command) { return command || command.Status() == EFI_BAD_BUFFER_SIZE; }

}  // namespace

IScsiSessionRecord::~IScsiSessionRecord() { MemZero(&account_.AuthConfig, sizeof(account_.AuthConfig)); }

Result<void> IScsiSessionRecord::IScsiLoadSessionSettings(EFI_HANDLE nic) {
  nic_ = nic;
  account_.InitiatorName = TRY(ReadInitiatorName());
  const String name = TRY(MacStringOf(nic));
  account_.Settings = {TRY(ReadConnectionSettings(name)), {}, {}, {}};
  if (account_.Settings.Enabled == 0) return Error(EFI_ABORTED);
  account_.AuthConfig = TRY(ReadChapSettings(name));
  return account_.Settings.InitiatorFromDhcp != 0 ? IScsiRunDhcp(nic, account_.Settings) : Result<void>();
}

Result<void> IScsiSessionRecord::IScsiSessionStart(EFI_HANDLE child) {
  child_ = child;
  TRY(CheckMedia(nic_));
  Owned<Link> link = TRY(Make<Link>());
  link->connection.Cid = CidCounter_++;
  TRY(link->channel.IScsiTcpOpen(nic_, account_.Settings));
  TRY(link->channel.IScsiTcpConnect());
  TRY(IScsiConnLoginRun(link->connection, account_, has_logged_in_));
  link->parenthood = ProtocolUse::Open(link->channel.Child(), EFI_TCP4_PROTOCOL_GUID, gImageHandle, child,
                                       EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)
                         .ValueOr({});
  has_logged_in_ = true;
  portal_group_ = link->connection.TargetPortalGroupTag;
  link_ = std::move(link);
  return {};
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
  if (!IScsiSessionStart(child_)) return Error(EFI_DEVICE_ERROR);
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
  const Result<String> name = MacStringOf(nic);
  if (!name) return false;
  const Result<ISCSI_NIC_CONNECTION_SETTINGS> settings = ReadConnectionSettings(*name);
  return settings && settings->Enabled != 0 && settings->InitiatorFromDhcp != 0;
}

}  // namespace diskwire
