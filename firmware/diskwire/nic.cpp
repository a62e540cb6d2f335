#include "diskwire/nic.h"

#include "lib/base/scope.h"

namespace diskwire {

Result<IScsiNicPrivate*> IScsiNicPrivate::IScsiPrivateCreate(EFI_HANDLE nic) {
  Owned<IScsiNicPrivate> record = TRY(Make<IScsiNicPrivate>(nic));
  record->exit_boot_ = TRY(
      Event::Calling<&IScsiNicPrivate::IScsiOnExitBoot>(*record, TPL_CALLBACK, 0, &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES));
  record->pass_thru_ = TRY(InstallProtocol<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>(nullptr, record->channel_));
  record->marker_ = TRY(Service<EFI_TCP4_PROTOCOL>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER));
  record->tag_ = TRY(InstallProtocol(nic, *record));
  return record.Release();
}

// The channel goes first, while its users can still write through it.
Result<void> IScsiNicPrivate::IScsiPrivateDestroy() {
  ReleaseChannel();
  TRY(pass_thru_.Uninstall());
  TRY(path_protocol_.Uninstall());
  Owned<IScsiNicPrivate>(this).Reset();
  return {};
}

Result<void> IScsiNicPrivate::Attach() {
  ScopeGuard drop([this] { session_.IScsiSessionDrop(); });
  TRY(session_.IScsiLoadSessionSettings(nic_));
  TRY(session_.IScsiSessionStart(ChannelHandle()));

  path_ = TRY(IScsiTcpPathOf());
  InstalledProtocol path = TRY(InstalledProtocol::Install(ChannelHandle(), EFI_DEVICE_PATH_PROTOCOL_GUID, path_.raw()));
  parenthood_ = TRY(ProtocolUse::Open(marker_.Handle(), EFI_TCP4_PROTOCOL_GUID, gImageHandle, ChannelHandle(),
                                      EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  path_protocol_ = std::move(path);
  drop.Dismiss();
  return {};
}

void IScsiNicPrivate::ReleaseChannel() {
  parenthood_.Close();
  session_.ReleaseChild();
}

// The connection's path, less what changes from one connection to the next.
Result<DevicePath> IScsiNicPrivate::IScsiTcpPathOf() const {
  const DevicePathView original = TRY(DevPathOfHandle(session_.TcpChild()));
  Bytes bytes = TRY(Bytes::Copy(original.bytes()));
  const std::optional<DeviceNodeView> node = original.Find(MESSAGING_DEVICE_PATH, MSG_IPv4_DP);
  if (node && node->size() >= offsetof(IPv4_DEVICE_PATH, GatewayIpAddress)) {
    const IScsiSessionSettings& settings = GetAccount().Settings;
    auto& ip = *reinterpret_cast<IPv4_DEVICE_PATH*>(&bytes[original.Before(*node).node_bytes().size()]);
    ip.LocalPort = 0;
    ip.StaticIpAddress = settings.InitiatorFromDhcp == 0;
    if (node->size() == sizeof(ip)) {
      ip.GatewayIpAddress = settings.Gateway;
      ip.SubnetMask = settings.SubnetMask;
    }
  }
  return DevPathDuplicate(TRY(DevicePathView::Parse(bytes)));
}

Result<Vector<IScsiNicPrivate*>> StartedNics() {
  Vector<IScsiNicPrivate*> nics;
  for (EFI_HANDLE handle : TRY(HandlesWith(ISCSI_DRIVER_ID_GUID))) {
    TRY(nics.Append(TRY(HandleProtocol<IScsiNicPrivate>(handle))));
  }
  return nics;
}

}  // namespace diskwire
