// The boot file for the independent firmware. It installs what our images require and that firmware lacks, starts the
// images that \EFI\BOOT\launch.txt lists, and shuts the machine down.
//
// That file is UCS-2 without a byte-order mark. Each line is the path of an image, a tab, and its load options.

#include "lib/base/format.h"
#include "lib/device_path/device_path.h"
#include "lib/services/file.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/dxe_services.h"
#include "uefi/hii_config.h"
#include "uefi/hob.h"
#include "uefi/loaded_image.h"
#include "uefi/pcd.h"

namespace {

template <EFI_STATUS kStatus, typename... Parameters>
EFI_STATUS EFIAPI Answer(Parameters... /*ignored*/) {
  return kStatus;
}

// With no browser there, nothing is ever routed: the protocol only has to exist.
constinit EFI_HII_CONFIG_ROUTING_PROTOCOL gRouting = {Answer<EFI_UNSUPPORTED>, Answer<EFI_UNSUPPORTED>,
                                                      Answer<EFI_UNSUPPORTED>, Answer<EFI_UNSUPPORTED>,
                                                      Answer<EFI_UNSUPPORTED>, Answer<EFI_UNSUPPORTED>};

constinit EFI_DXE_SERVICES gDxeServices = {
    .Hdr = {DXE_SERVICES_SIGNATURE, DXE_SERVICES_REVISION, sizeof(EFI_DXE_SERVICES), 0, 0},
    .Dispatch = Answer<EFI_NOT_FOUND>,
};

constinit struct {
  EFI_HOB_HANDOFF_INFO_TABLE handoff = {.Header = {EFI_HOB_TYPE_HANDOFF, sizeof(handoff), 0},
                                        .Version = EFI_HOB_HANDOFF_TABLE_VERSION};
  EFI_HOB_GENERIC_HEADER end = {EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(end), 0};
} gHobList;

// A configuration database without any buffer in it.
constinit PCD_PROTOCOL gConfiguration = {.GetPtr = [](UINTN) EFIAPI -> void* { return nullptr; }};

Result<void> InstallWhatIsMissing() {
  TRY(InstallProtocol(nullptr, gConfiguration)).Release();
  TRY(InstallProtocol(nullptr, gRouting)).Release();
  gHobList.handoff.EfiEndOfHobList = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(&gHobList.end);
  TRY(gBS->InstallConfigurationTable(&HOB_LIST_GUID, &gHobList));
  return gBS->InstallConfigurationTable(&DXE_SERVICES_TABLE_GUID, &gDxeServices);
}

// Takes `text` up to the first `separator` off its front.
TextView TakeField(TextView& text, CHAR16 separator) {
  const size_t length = text.contains(separator) ? text.find(separator) : text.size();
  const TextView field(text.data(), length);
  text.remove_prefix(length < text.size() ? length + 1 : length);
  return field;
}

Result<void> Launch(EFI_HANDLE device, TextView line) {
  const DevicePath path = TRY(DevPathForFile(device, TakeField(line, u'\t')));
  String options = TRY(String::Copy(line));
  EFI_HANDLE image = nullptr;
  TRY(gBS->LoadImage(false, gImageHandle, path.raw(), nullptr, 0, &image));
  auto* loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image));
  loaded->LoadOptionsSize = static_cast<UINT32>((options.size() + 1) * sizeof(CHAR16));
  loaded->LoadOptions = TRY(options.Release());  // A driver stays, and may look at them later.
  const EFI_STATUS status = gBS->StartImage(image, nullptr, nullptr);
  if (status != EFI_SUCCESS) return Error(status);
  return {};
}

Result<void> LaunchAll() {
  TRY(InstallWhatIsMissing());
  EFI_HANDLE device = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle))->DeviceHandle;
  const Bytes bytes = TRY(TRY(TRY(File::OpenVolume(device)).Open(u"\\EFI\\BOOT\\launch.txt")).ReadAll());
  const String list = TRY(StringFromBytes(BytesOf(bytes)));
  for (TextView lines = list; !lines.empty();) TRY(Launch(device, TakeField(lines, u'\n')));
  return {};
}

Result<void> Main() {
  gST->ConOut->OutputString(gST->ConOut, u"launcher: start\r\n");
  CHAR16 report[48];
  StrFormat(report, u"launcher: status %lx\n", LaunchAll().Status());
  gST->ConOut->OutputString(gST->ConOut, report);
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
