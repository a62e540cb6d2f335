#include "treeplant/installation.h"

#include "lib/base/debug.h"
#include "lib/base/memory.h"
#include "lib/base/text.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "treeplant/loading/load_file.h"
#include "treeplant/tree.h"
#include "uefi/configuration_tables.h"

namespace treeplant {
namespace {

constexpr EFI_GUID FDT_PATH_VENDOR_GUID = "25a4fd4a-9703-4ba9-a190-b7c84efb3e57"_guid;
constexpr const CHAR16* kPathVariable = u"Fdt";
constexpr UINTN kPathListToken = 1;

// The database may have failed to start for want of memory: then there is no value, and the machine goes on.
const void* PcdLibGetPointer(UINTN token) {
  PCD_PROTOCOL* database = PcdLibFindProtocol();
  return database != nullptr ? database->GetPtr(token) : nullptr;
}

Result<String> InstallFromPlatformPaths() {
  EFI_STATUS status = EFI_NOT_FOUND;
  for (const TextView entry : TRY(PlatformPaths())) {
    String path = TRY(String::Copy(entry));
    status = InstallFdt(path).Status();
    if (status == EFI_SUCCESS) return path;
    DebugMessage(DBGLVL_WARN, "Installation of the FDT using the device path <%s> failed - %r.\n", path, status);
  }
  return Error(status);
}

Result<String> InstallFromAnySource() {
  if (VariableExists(kPathVariable, FDT_PATH_VENDOR_GUID)) {
    String path = TRY(ReadStoredPath());
    const Result<void> installed = InstallFdt(path);
    if (installed) return path;
    DebugMessage(DBGLVL_ERROR, "Installation of the FDT specified by the \"Fdt\" UEFI variable failed - %r\n",
                 installed.Status());
  }
  return InstallFromPlatformPaths();
}

}  // namespace

Result<String> ReadStoredPath() { return StringFromBytes(TRY(ReadVariable(kPathVariable, FDT_PATH_VENDOR_GUID))); }

Result<void> StorePath(TextView text) {
  Bytes data;
  if (!text.empty()) TRY(AppendBytes(data, text, u'\0'));
  return WriteVariable(kPathVariable, FDT_PATH_VENDOR_GUID, kStoredRuntimeVariable, data);
}

Result<Vector<TextView>> PlatformPaths() {
  const auto* value = static_cast<const CHAR16*>(PcdLibGetPointer(kPathListToken));
  const size_t size = value != nullptr ? PcdLibGetProtocol().GetSize(kPathListToken) : 0;
  TextView list = SplitOnce(TextView(value, size / sizeof(CHAR16)), u'\0').before;
  Vector<TextView> paths;
  while (!list.empty()) {
    const auto [path, rest, has_rest] = SplitOnce(list, u';');
    TRY(paths.Append(path));
    list = rest;
  }
  return paths;
}

Result<DevicePath> DevicePathOfText(const String& text) {
  const auto parser = LocateProtocol<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL>();
  if (!parser) {
    DebugMessage(DBGLVL_ERROR, "InstallFdt() - Failed to locate EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL protocol\n");
    return Error(parser.Status());
  }
  const Owned<EFI_DEVICE_PATH_PROTOCOL> path((*parser)->ConvertTextToDevicePath(text.CStr()));
  return DevPathDuplicate(TRY(DevicePathView::Of(path.Get())));
}

Result<void> InstallFdt(const String& text) {
  const Bytes file = TRY(BdsLoadWholeFile(TRY(DevicePathOfText(text))));
  if (!FdtCheckTree(file)) {
    DebugMessage(DBGLVL_ERROR, "InstallFdt() - loaded FDT binary image seems corrupt\n");
    return EFI_LOAD_ERROR;
  }
  Pages copy = TRY(Pages::Allocate(EfiRuntimeServicesData, file.size()));
  MemCopy(copy.Span().data(), file.data(), file.size());
  TRY(gBS->InstallConfigurationTable(&EFI_DTB_TABLE_GUID, copy.Span().data()));
  // Nor is a tree freed when another replaces it: somebody may have its address.
  copy.Release();
  return {};
}

Result<String> FdtInstallFromSources() {
  Result<String> path = InstallFromAnySource();
  if (path) {
    DebugMessage(DBGLVL_WARN, "Installation of the FDT using the device path <%s> completed.\n", *path);
  } else {
    DebugMessage(DBGLVL_ERROR, "Failed to install the FDT - %r.\n", path.Status());
  }
  return path;
}

}  // namespace treeplant
