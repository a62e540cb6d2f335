#include "shell/dumps/dumps.h"

#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/strings.h"
#include "lib/services/protocol.h"
#include "shell/dumps/long_forms.h"
#include "uefi/adapter_information.h"
#include "uefi/driver_model.h"
#include "uefi/firmware_management.h"
#include "uefi/graphics.h"
#include "uefi/loaded_image.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::dumps {
namespace {

constexpr EFI_GUID HANDLE_PARSING_PACKAGE_LIST_GUID = "b8969637-81de-43af-bc9a-24d98913f2f6"_guid;

constinit HiiRegistration gHandleParsingHiiHandle;

// The protocols whose short text is a fixed word, or that have none.
constexpr struct {
  EFI_GUID protocol;
  TextView word;
  Result<void> (*long_form)(String& text, EFI_HANDLE handle);
} kDumps[] = {
    {EFI_LOADED_IMAGE_PROTOCOL_GUID, u"LoadedImage", DumpLoadedImage},
    {EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, {}, DumpTextOutput},
    {EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, u"GraphicsOutput", DumpGraphicsOutput},
    {EFI_EDID_DISCOVERED_PROTOCOL_GUID, u"EDIDDiscovered", DumpEdidDiscovered},
    {EFI_EDID_ACTIVE_PROTOCOL_GUID, u"EDIDActive", DumpEdidActive},
    {EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID, u"PciRootBridgeIo", DumpRootBridge},
    {EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID, u"FirmwareManagement", DumpFirmwareManagement},
    {EFI_ADAPTER_INFORMATION_PROTOCOL_GUID, u"AdapterInfo", DumpAdapterInformation},
};

Result<void> HandleParsingInitHii() {
  if (gHandleParsingHiiHandle.Get() != nullptr) return {};
  gHandleParsingHiiHandle =
      TRY(HiiInstallPackageList(HANDLE_PARSING_PACKAGE_LIST_GUID, gImageHandle, {msg::kPackages}));
  return {};
}

Result<String> PathText(EFI_HANDLE handle, const EFI_GUID& protocol, bool verbose) {
  constexpr size_t kShortLength = 30;
  constexpr TextView kEllipsis = u"..";
  const auto* path = static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(TRY(InterfaceOn(handle, protocol)));
  String text = TRY(DevPathRenderText(TRY(DevicePathView::Of(path)), {.display_only = true, .allow_shortcuts = true}));
  if (verbose || text.size() <= kShortLength) return text;
  return String::Join({kEllipsis, Right(text, kShortLength - kEllipsis.size())});
}

}  // namespace

Result<void> AppendMessageV(String& text, EFI_STRING_ID id, FormatArguments arguments) {
  TRY(HandleParsingInitHii());
  return StrAppendFormatV(text, TRY(HiiStringGet(gHandleParsingHiiHandle, id)), arguments);
}

Result<void*> InterfaceOn(EFI_HANDLE handle, const EFI_GUID& protocol) {
  void* interface = FindProtocol<void>(handle, protocol);
  if (interface == nullptr) return Error(EFI_UNSUPPORTED);
  return interface;
}

}  // namespace shell::dumps

namespace shell {

Result<String> HandleParsingDumpProtocol(EFI_HANDLE handle, const EFI_GUID& protocol, bool verbose) {
  if (protocol == EFI_DEVICE_PATH_PROTOCOL_GUID || protocol == EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID) {
    return dumps::PathText(handle, protocol, verbose);
  }
  if (protocol == EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL_GUID) {
    return Format(u"0x%08x",
                  TRY(dumps::InstanceOn<EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL>(handle))->FirmwareVersion);
  }
  for (const auto& dump : dumps::kDumps) {
    if (dump.protocol != protocol || (!verbose && dump.word.empty())) continue;
    String text;
    TRY(verbose ? dump.long_form(text, handle) : text.Assign(dump.word));
    return text;
  }
  return Error(EFI_UNSUPPORTED);
}

void ReleaseDumpStrings() { dumps::gHandleParsingHiiHandle.Reset(); }

}  // namespace shell
