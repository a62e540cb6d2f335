// An interface's session with its target, across the connections that carry it in turn.
#pragma once

#include "diskwire/session/channel.h"
#include "diskwire/session/command.h"
#include "diskwire/session/login.h"

namespace diskwire {

class IScsiSessionRecord {
 public:
  IScsiSessionRecord() = default;
  ~IScsiSessionRecord();

  // Reads the account from the variables, and from DHCP if they say so. EFI_ABORTED where iSCSI is not enabled.
  Result<void> IScsiLoadSessionSettings(EFI_HANDLE nic);
  // Connects and logs in, where the target sends the login if it does so once. `child` is recorded as a child of
  // each of the session's connections.
  Result<void> IScsiSessionStart(EFI_HANDLE child);
  void IScsiSessionDrop();

  // When the connection fails, logs in again and repeats the command, once. The new login is tried for a while.
  Result<void> Execute(ScsiRequest& request);

  // Resets the connection and frees nothing; the session is of no further use.
  void Abort();
  void ReleaseChild();

  const Account& GetAccount() const { return account_; }
  UINT16 TargetPortalGroupTag() const { return portal_group_; }
  // Null unless logged in.
  EFI_HANDLE TcpChild() const { return link_ ? link_->channel.Child() : nullptr; }

 private:
  struct Link {
    IScsiTcpChannel channel;
    IScsiConnRecord connection{channel};
    ProtocolUse parenthood;
  };

  Result<void> TryCommand(ScsiRequest& request);
  Result<Owned<Link>> LogIn();
  Result<void> IScsiSessionRelogin();

  EFI_HANDLE nic_ = nullptr;
  EFI_HANDLE child_ = nullptr;
  Account account_ = {};
  bool has_logged_in_ = false;
  bool is_given_up_ = false;  // the last reinstatement spent all its tries
  UINT16 CidCounter_ = 1;
  UINT16 portal_group_ = 0;
  Interval time_to_wait_;  // as the last login agreed
  Owned<Link> link_;
};

// Whether the interface's stored settings ask for a lease.
bool IScsiNicUsesDhcp(EFI_HANDLE nic);

}  // namespace diskwire
