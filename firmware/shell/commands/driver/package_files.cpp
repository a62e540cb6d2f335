#include "shell/commands/driver/package_files.h"

#include "lib/base/probe.h"
#include "lib/device_path/locate.h"
#include "lib/device_path/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/hii/walker.h"
#include "lib/services/collation.h"
#include "lib/services/protocol.h"
#include "lib/shell/replace.h"

namespace shell::driver1 {
namespace {

// A list that is known to be whole; it refers to the bytes that it was found in.
struct PackageList {
  const EFI_HII_PACKAGE_LIST_HEADER* header;
  Vector<DevicePathView> devices = {};
};

Result<PackageList> ParseList(ByteSpan bytes) {
  const HiiPackages packages = TRY(HiiPackagesOf(bytes));
  PackageList list{reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(bytes.data())};
  for (const HiiPackage package : packages) {
    if (package.Type() == EFI_HII_PACKAGE_END) return list;
    if (package.Type() == EFI_HII_PACKAGE_FORMS) TRY(IfrOpcodes::Parse(package.Body()));
    if (package.Type() == EFI_HII_PACKAGE_DEVICE_PATH)
      TRY(list.devices.Append(TRY(DevicePathView::Parse(package.Body()))));
  }
  return Error(EFI_INVALID_PARAMETER);
}

// One list or more, and nothing else.
Result<Vector<PackageList>> ParseLists(ByteSpan bytes) {
  Vector<PackageList> lists;
  do {
    TRY(lists.Append(TRY(ParseList(bytes))));
    bytes = bytes.subspan(lists.back().header->PackageLength);
  } while (!bytes.empty());
  return lists;
}

Result<EFI_HII_HANDLE> DrvCfgFindHiiHandleByDevicePath(DevicePathView path) {
  const auto handles = TRY(ProbeAndFetch<EFI_HII_HANDLE>([](UINTN* size, EFI_HII_HANDLE* buffer) {
    return gHiiDatabaseProtocol->ListPackageLists(gHiiDatabaseProtocol, EFI_HII_PACKAGE_DEVICE_PATH, nullptr, size,
                                                  buffer);
  }));
  for (EFI_HII_HANDLE handle : handles) {
    const Bytes exported = TRY(HiiExportPackageList(handle));
    const Result<PackageList> list = ParseList(exported);
    if (list.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
    const auto is_same = [path](DevicePathView device) { return CompareDevicePathsByText(device, path) == 0; };
    if (list && list->devices.FindIf(is_same) != nullptr) return handle;
  }
  return Error(EFI_NOT_FOUND);
}

Result<EFI_HII_HANDLE> DrvCfgHandleToHiiHandle(Invocation& call, EFI_HANDLE device) {
  if (const Result<DevicePathView> path = DevPathOfHandle(device)) {
    Result<EFI_HII_HANDLE> handle = DrvCfgFindHiiHandleByDevicePath(*path);
    if (handle || handle.Status() == EFI_OUT_OF_RESOURCES) return handle;
  }
  return call.Fail(SHELL_DEVICE_ERROR, msg::kWrongHandle, NumberOf(device), u"Device");
}

Result<void> RequireDatabase(Invocation& call) {
  if (FindProtocol<EFI_HII_DATABASE_PROTOCOL>() != nullptr) return {};
  return call.Fail(SHELL_NOT_FOUND, msg::kProtocolRequired, u"EfiHiiDatabaseProtocol", EFI_HII_DATABASE_PROTOCOL_GUID);
}

Result<void> Update(Invocation& call, EFI_HII_HANDLE handle, const PackageList& list) {
  const EFI_STATUS status = gHiiDatabaseProtocol->UpdatePackageList(gHiiDatabaseProtocol, handle, list.header);
  if (!EFI_ERROR(status)) return {};
  return call.Fail(SHELL_DEVICE_ERROR, msg::kFunctionFailed, u"HiiDatabase->UpdatePackageList", status);
}

Result<void> UpdateOwnDevices(Invocation& call, const PackageList& list) {
  for (const DevicePathView path : list.devices) {
    Result<EFI_HII_HANDLE> handle = DrvCfgFindHiiHandleByDevicePath(path);
    if (handle.Status() == EFI_NOT_FOUND) {
      call.Print(msg::kDeviceSkipped, TRY(DevPathRenderText(path, {.display_only = true, .allow_shortcuts = true})));
      continue;
    }
    TRY(Update(call, TRY(handle), list));
    const Result<LocatedDevice> device = LocateDevice(path, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID);
    call.Print(msg::kDeviceUpdated, device ? NumberOf(device->handle) : 0);
  }
  return {};
}

Error RefuseFile(Invocation& call, EFI_STATUS reason, TextView name) {
  return call.Fail(SHELL_DEVICE_ERROR, reason == EFI_OUT_OF_RESOURCES ? msg::kOutOfMemory : msg::kReadError, name);
}

}  // namespace

Result<void> DrvCfgExportToFile(Invocation& call, EFI_HANDLE device, TextView name) {
  TRY(RequireDatabase(call));
  const Result<Bytes> lists =
      HiiExportPackageList(device != nullptr ? TRY(DrvCfgHandleToHiiHandle(call, device)) : nullptr);
  if (!lists)
    return call.Fail(SHELL_DEVICE_ERROR, msg::kFunctionFailed, u"HiiDatabase->ExportPackageLists", lists.Status());
  Result<FileReplacement> file = FileReplacement::Begin(name);
  if (!file) return call.Fail(SHELL_DEVICE_ERROR, msg::kCannotOpenFile, name);
  if (!file->Write(*lists) || !file->Commit()) return call.Fail(SHELL_DEVICE_ERROR, msg::kWriteError, name);
  call.Print(msg::kTransferComplete);
  return {};
}

Result<void> DrvCfgImportFromFile(Invocation& call, EFI_HANDLE device, TextView name) {
  const Result<ShellFile> file = ShellLibOpenFileByName(name);
  if (!file) return call.Fail(SHELL_DEVICE_ERROR, msg::kCannotOpenFile, name);
  TRY(RequireDatabase(call));
  const Result<Bytes> contents = file->ReadAll();
  if (!contents) return RefuseFile(call, contents.Status(), name);
  const Result<Vector<PackageList>> lists = ParseLists(*contents);
  // The first of several lists is most likely another's.
  if (!lists || (device != nullptr && lists->size() > 1)) return RefuseFile(call, lists.Status(), name);

  for (const PackageList& list : *lists) {
    TRY(device != nullptr ? Update(call, TRY(DrvCfgHandleToHiiHandle(call, device)), list)
                          : UpdateOwnDevices(call, list));
  }
  call.Print(msg::kTransferComplete);
  return {};
}

}  // namespace shell::driver1
