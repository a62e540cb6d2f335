// What the driver holds for a network interface on which it has been started, whether or not that led to a login.
#pragma once

#include "diskwire/pass_thru.h"
#include "lib/device_path/device_path.h"

namespace diskwire {

// Tags the interface, with the record as the protocol.
inline constexpr EFI_GUID ISCSI_DRIVER_ID_GUID = "d3f0a6c1-7b48-4e25-a1c9-50e6b2f8947d"_guid;

// The driver opens nothing on the interface itself. It holds a TCP child as a marker, on which the firmware stops it.
class IScsiNicPrivate {
 public:
  static constexpr const EFI_GUID& kGuid = ISCSI_DRIVER_ID_GUID;

  // From here on the tag stands for the record.
  static Result<IScsiNicPrivate*> IScsiPrivateCreate(EFI_HANDLE nic);
  // Fails, and the record stays, while a user holds on to the channel.
  Result<void> IScsiPrivateDestroy();

  explicit IScsiNicPrivate(EFI_HANDLE nic) : nic_(nic) {}

  // Logs in, and gives the channel the device path by which a SCSI driver finds it.
  Result<void> Attach();
  // The channel is no longer recorded as a child of the TCP children.
  void ReleaseChannel();

  EFI_HANDLE Nic() const { return nic_; }
  EFI_HANDLE ChannelHandle() const { return pass_thru_.Handle(); }
  bool IsAttached() const { return static_cast<bool>(path_protocol_); }
  const Account& GetAccount() const { return session_.GetAccount(); }

 private:
  void IScsiOnExitBoot() { session_.Abort(); }
  Result<DevicePath> IScsiTcpPathOf() const;

  EFI_HANDLE nic_;
  Service<EFI_TCP4_PROTOCOL> marker_;
  IScsiSessionRecord session_;
  Event exit_boot_;
  ScsiChannel channel_{session_};
  InstalledProtocol pass_thru_;
  DevicePath path_;
  InstalledProtocol path_protocol_;
  ProtocolUse parenthood_;
  InstalledProtocol tag_;
};

Result<Vector<IScsiNicPrivate*>> StartedNics();

}  // namespace diskwire
