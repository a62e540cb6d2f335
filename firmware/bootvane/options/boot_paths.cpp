#include "bootvane/options/boot_paths.h"

#include "bootvane/devices/connect.h"
#include "bootvane/options/loading.h"
#include "bootvane/options/short_forms.h"
#include "lib/base/scope.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"
#include "uefi/file.h"
#include "uefi/simple_network.h"

namespace bootvane {
namespace {

BootType TypeOfMessagingNode(UINT8 subtype) {
  switch (subtype) {
    case MSG_ATAPI_DP: return BootType::kAtapi;
    case MSG_SCSI_DP: return BootType::kScsi;
    case MSG_USB_DP: return BootType::kUsb;
    case MSG_SATA_DP: return BootType::kSata;
    case MSG_MAC_ADDR_DP:
    case MSG_IPv4_DP:
    case MSG_IPv6_DP:
    case MSG_VLAN_DP: return BootType::kNetwork;
    default: return BootType::kOtherMessaging;
  }
}

// Whether nothing follows but, at most, a logical unit.
bool IsLastDevice(DevicePathView path, DeviceNodeView node) {
  const DevicePathView rest = path.After(node);
  const bool has_unit = rest.First().Is(MESSAGING_DEVICE_PATH, MSG_DEVICE_LOGICAL_UNIT_DP);
  return (has_unit ? rest.After(rest.First()) : rest).empty();
}

// The device with the protocol on a path, which is connected if that is what it takes.
Result<LocatedDevice> LocateConnecting(DevicePathView path, const EFI_GUID& protocol) {
  if (Result<LocatedDevice> device = LocateDevice(path, protocol)) return device;
  if (ConnectPathInstances(path).Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  return LocateDevice(path, protocol);
}

Result<bool> HasBlocksOrFiles(DevicePathView path) {
  if (LocateDevice(path, EFI_BLOCK_IO_PROTOCOL_GUID)) return true;
  const Result<void> connected = ConnectPathInstances(path);
  if (connected.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  return (connected && LocateDevice(path, EFI_BLOCK_IO_PROTOCOL_GUID)) ||
         LocateDevice(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID).Ok();
}

Result<EFI_SIMPLE_NETWORK_PROTOCOL*> CardOf(DevicePathView path) {
  EFI_HANDLE loader = TRY(LocateConnecting(path, EFI_LOAD_FILE_PROTOCOL_GUID)).handle;
  if (auto* card = FindProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(loader)) return card;
  const LocatedDevice parent = TRY(LocateDevice(TRY(DevPathOfHandle(loader)), EFI_SIMPLE_NETWORK_PROTOCOL_GUID));
  return HandleProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(parent.handle);
}

}  // namespace

BootType BootTypeOfPath(DevicePathView path) {
  constexpr UINT32 kFloppyPnpNumber = 0x0604;
  for (const DeviceNodeView node : path) {
    if (node.type() == BBS_DEVICE_PATH) return BootType::kLegacy;
    if (node.Is(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) return BootType::kHardDrive;
    if (node.Is(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP)) return BootType::kCdRom;
    if (node.type() == MESSAGING_DEVICE_PATH && IsLastDevice(path, node)) return TypeOfMessagingNode(node.subtype());
    const auto* acpi = node.As<ACPI_HID_DEVICE_PATH>(ACPI_DEVICE_PATH, node.subtype());
    if (acpi != nullptr && EISA_ID_TO_NUM(acpi->HID) == kFloppyPnpNumber) return BootType::kFloppy;
  }
  return BootType::kNone;
}

Result<bool> BootPathIsValid(DevicePathView path, Media media) {
  const Result<LocatedDevice> loader = LocateConnecting(path, EFI_LOAD_FILE_PROTOCOL_GUID);
  if (loader.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  if (loader && !loader->remaining.empty()) return false;
  if (loader && (media == Media::kNotNeeded || NetworkMediaPresent(path))) return true;

  // What these name may be anywhere, or unplugged for now.
  const bool is_short_form = FindUsbShortForm(path) || path.First().As<HARDDRIVE_DEVICE_PATH>() != nullptr;
  if (is_short_form || path.Last().Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return true;

  if (const std::optional<EFI_GUID> file = FvFilePathNodeName(path.Last().raw())) {
    return RefreshFvFilePath(path, *file).Status() == EFI_ALREADY_STARTED;
  }
  return TRY(HasBlocksOrFiles(path)) && (media == Media::kNotNeeded || FindRemovableBootHandle(path).Ok());
}

bool NetworkMediaPresent(DevicePathView path) {
  EFI_SIMPLE_NETWORK_PROTOCOL* card = CardOf(path).ValueOr(nullptr);
  if (card == nullptr) return false;
  if (card->Mode->MediaPresentSupported == 0) return true;
  if (card->Mode->State == EfiSimpleNetworkInitialized) {
    UINT32 interrupts = 0;
    card->GetStatus(card, &interrupts, nullptr);
    return card->Mode->MediaPresent != 0;
  }
  if (EFI_ERROR(card->Start(card))) return false;
  const ScopeGuard stop([card] { card->Stop(card); });
  if (EFI_ERROR(card->Initialize(card, 0, 0))) return false;
  const ScopeGuard shut_down([card] { card->Shutdown(card); });
  return card->Mode->MediaPresent != 0;
}

}  // namespace bootvane
