// Diskwire: an iSCSI initiator on every network interface that has TCP.

#include "diskwire/boot_table.h"
#include "diskwire/component_name.h"
#include "diskwire/nic.h"
#include "diskwire/page/setup_page.h"
#include "diskwire/settings/initiator_name.h"
#include "lib/base/debug.h"
#include "lib/base/served.h"
#include "lib/hii/protocols.h"
#include "lib/services/driver_model.h"
#include "lib/services/image.h"
#include "uefi/dhcp4.h"

namespace diskwire {
namespace {

using Binding = EFI_DRIVER_BINDING_PROTOCOL;

constexpr UINT32 kDriverVersion = 0x0A;

// What the image has put into the firmware. Whatever is left of it goes with the record.
struct Installation {
  IScsiSetupFormInfo page;
  InstalledProtocol initiator_name;
};

constinit Installation* gInstallation = nullptr;

bool IScsiRemainingPathOk(const EFI_DEVICE_PATH_PROTOCOL* remaining) {
  return remaining == nullptr || DevicePathView::Of(remaining).ValueOr({}).Find(MESSAGING_DEVICE_PATH, MSG_ISCSI_DP);
}

Result<void> IScsiBindingSupported(const Binding& /*self*/, EFI_HANDLE nic, const EFI_DEVICE_PATH_PROTOCOL* remaining) {
  if (HasProtocol(nic, ISCSI_DRIVER_ID_GUID)) return Error(EFI_ALREADY_STARTED);
  const bool is_supported = HasProtocol(nic, EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID) &&
                            IScsiRemainingPathOk(remaining) &&
                            (HasProtocol(nic, EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID) || !IScsiNicUsesDhcp(nic));
  return is_supported ? Result<void>() : Error(EFI_UNSUPPORTED);
}

// An interface that can't log in keeps its record and its place on the page: that is how a new one gets its settings.
Result<void> IScsiBindingStart(const Binding& /*self*/, EFI_HANDLE nic, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) {
  IScsiNicPrivate* record = TRY(IScsiNicPrivate::IScsiPrivateCreate(nic));
  Ignore(gInstallation->page.AddPort(nic));
  TRY(record->Attach());
  Ignore(IScsiPublishBootTable());
  return {};
}

Result<void> StopOnNic(IScsiNicPrivate& record) {
  EFI_HANDLE nic = record.Nic();
  TRY(record.IScsiPrivateDestroy());
  Ignore(gInstallation->page.RemovePort(nic));
  Ignore(IScsiPublishBootTable());
  return {};
}

// The controller is one of the driver's own children of the interface's services.
Result<void> IScsiBindingStop(const Binding& /*self*/, EFI_HANDLE controller, UINTN child_count,
                              const EFI_HANDLE* /*children*/) {
  EFI_HANDLE nic = NetNicHandleOf(controller, EFI_TCP4_PROTOCOL_GUID);
  IScsiNicPrivate* record = nic != nullptr ? FindProtocol<IScsiNicPrivate>(nic) : nullptr;
  if (record == nullptr) return Error(EFI_DEVICE_ERROR);
  if (child_count == 0) return StopOnNic(*record);
  record->ReleaseChannel();
  return {};
}

constinit Binding gBinding = {.Supported = Member<IScsiBindingSupported>::Call,
                              .Start = Member<IScsiBindingStart>::Call,
                              .Stop = Member<IScsiBindingStop>::Call,
                              .Version = kDriverVersion};

// The binding comes last, so that a failure never leaves one behind.
Result<void> IScsiDriverEntry() {
  // The initiator's name is the firmware's one, and a second driver would log in under it beside the first.
  if (FindProtocol<EFI_ISCSI_INITIATOR_NAME_PROTOCOL>() != nullptr) {
    return RefuseStartBecause("the firmware already has an iSCSI initiator", EFI_ACCESS_DENIED);
  }
  Owned<Installation> installation = TRY(Make<Installation>());
  installation->initiator_name = TRY(InstallProtocol(gImageHandle, gInitiatorName));
  // Without its page the driver still logs in with what the variables hold, so only a lack of memory ends the start.
  if (const Result<void> page = installation->page.Install(); !page) {
    if (page.Status() == EFI_OUT_OF_RESOURCES) return page;
    DebugMessage(DBGLVL_WARN, "Diskwire started without its setup page: the firmware took no forms (%r)\n",
                 page.Status());
  }
  TRY(InstallDriverBindingWithNames(gImageHandle, gBinding, gImageHandle, &gComponentName, &gComponentName2));
  gInstallation = installation.Release();
  return {};
}

Result<void> IScsiDriverUnload() {
  for (IScsiNicPrivate* record : TRY(StartedNics())) TRY(StopOnNic(*record));
  TRY(gInstallation->page.Remove());
  TRY(gInstallation->initiator_name.Uninstall());
  TRY(NetDriverUnloadDefault(gImageHandle));
  Owned<Installation>(std::exchange(gInstallation, nullptr)).Reset();
  return {};
}

constexpr Library kLibraries[] = {{HiiServicesConstructor}};

}  // namespace
}  // namespace diskwire

constinit const ImageDefinition gImage = {
    .libraries = diskwire::kLibraries, .entry = diskwire::IScsiDriverEntry, .unload = diskwire::IScsiDriverUnload};
