#include "lib/hii/packages.h"

#include "lib/base/probe.h"
#include "lib/hii/protocols.h"

namespace {

constexpr EFI_HII_PACKAGE_HEADER kEndPackage{sizeof(kEndPackage), EFI_HII_PACKAGE_END};
constexpr size_t kEmptyListSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(kEndPackage);

}  // namespace

Result<Bytes> HiiMakePackageList(const EFI_GUID& guid, std::initializer_list<ByteSpan> packages) {
  size_t size = kEmptyListSize;
  for (const ByteSpan package : packages) size += package.size();
  Bytes list;
  TRY(list.Reserve(size));
  TRY(AppendBytes(list, EFI_HII_PACKAGE_LIST_HEADER{guid, static_cast<UINT32>(size)}));
  for (const ByteSpan package : packages) TRY(list.AppendAll(package));
  TRY(AppendBytes(list, kEndPackage));
  return list;
}

Result<HiiRegistration> HiiInstallPackageList(const EFI_GUID& guid, EFI_HANDLE device,
                                              std::initializer_list<ByteSpan> packages) {
  const Bytes list = TRY(HiiMakePackageList(guid, packages));
  if (list.size() == kEmptyListSize) return Error(EFI_INVALID_PARAMETER);
  const auto* header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data());
  EFI_HII_HANDLE handle = nullptr;
  TRY(gHiiDatabaseProtocol->NewPackageList(gHiiDatabaseProtocol, header, device, &handle));
  return HiiRegistration(handle);
}

void HiiUninstallPackageList(EFI_HII_HANDLE handle) {
  ASSERT(handle != nullptr);
  ASSERT_EFI_ERROR(gHiiDatabaseProtocol->RemovePackageList(gHiiDatabaseProtocol, handle));
}

Result<Bytes> HiiExportPackageList(EFI_HII_HANDLE handle) {
  return ProbeAndFetch([handle](UINTN* size, UINT8* buffer) {
    auto* list = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(buffer);
    return gHiiDatabaseProtocol->ExportPackageLists(gHiiDatabaseProtocol, handle, size, list);
  });
}

Result<EFI_GUID> HiiHandleToPackageListGuid(EFI_HII_HANDLE handle) {
  ASSERT(handle != nullptr);
  const Bytes list = TRY(HiiExportPackageList(handle));
  return ReadAt<EFI_GUID>(list, offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageListGuid));
}

Result<Vector<EFI_HII_HANDLE>> HiiCollectHandles(const EFI_GUID* guid) {
  const auto all = TRY(ProbeAndFetch<EFI_HII_HANDLE>([](UINTN* size, EFI_HII_HANDLE* buffer) {
    return gHiiDatabaseProtocol->ListPackageLists(gHiiDatabaseProtocol, EFI_HII_PACKAGE_TYPE_ALL, nullptr, size,
                                                  buffer);
  }));
  Vector<EFI_HII_HANDLE> kept;
  for (const EFI_HII_HANDLE handle : all) {
    if (guid == nullptr || TRY(HiiHandleToPackageListGuid(handle)) == *guid) TRY(kept.Append(handle));
  }
  if (kept.empty()) return Error(EFI_NOT_FOUND);
  return kept;
}
