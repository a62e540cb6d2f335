#include "board/hii/database.h"

#include <cstring>
#include <limits>
#include <map>

#include "board/core/report.h"
#include "board/hii/bytes.h"
#include "board/hii/package_list.h"
#include "board/hii/routing.h"
#include "lib/base/assert.h"
#include "lib/base/tables.h"
#include "uefi/hii_database.h"
#include "uefi/hii_string.h"

namespace board {
namespace {

struct Registration {
  PackageList list;
  EFI_HANDLE driver;
};

// Handles are serial numbers: the map holds them in the order of registration, and a stale one is never valid again.
std::map<EFI_HII_HANDLE, Registration> gRegistrations;
UINTN gLastHandle = 0;
bool gTakesForms = true;

PackageList* FindList(EFI_HII_HANDLE handle) {
  const auto found = gRegistrations.find(handle);
  return found != gRegistrations.end() ? &found->second.list : nullptr;
}

// Answers a caller who may only be asking for the size.
EFI_STATUS CopyOut(std::span<const UINT8> bytes, void* buffer, UINTN* size) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  const bool fits = *size >= bytes.size();
  *size = bytes.size();
  if (!fits) return EFI_BUFFER_TOO_SMALL;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return EFI_SUCCESS;
}

std::optional<PackageList> DecodeOrReport(const EFI_HII_PACKAGE_LIST_HEADER& list) {
  std::optional<PackageList> decoded = PackageList::Decode(list);
  if (!decoded) ReportMisuse("a malformed HII package list");
  return decoded;
}

EFI_STATUS EFIAPI NewPackageList(const EFI_HII_DATABASE_PROTOCOL*, const EFI_HII_PACKAGE_LIST_HEADER* packages,
                                 EFI_HANDLE driver, EFI_HII_HANDLE* handle) {
  if (packages == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  std::optional<PackageList> list = DecodeOrReport(*packages);
  if (!list || (!gTakesForms && list->Has(EFI_HII_PACKAGE_FORMS))) return EFI_INVALID_PARAMETER;
  if (const auto path = DevicePathBytesOf(driver); !path.empty()) list->AddDevicePath(path);
  *handle = reinterpret_cast<EFI_HII_HANDLE>(++gLastHandle);
  gRegistrations.emplace(*handle, Registration{std::move(*list), driver});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RemovePackageList(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE handle) {
  if (gRegistrations.erase(handle) != 0) return EFI_SUCCESS;
  ReportMisuse("RemovePackageList of a list that is not registered");
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE handle,
                                    const EFI_HII_PACKAGE_LIST_HEADER* packages) {
  if (packages == nullptr) return EFI_INVALID_PARAMETER;
  PackageList* list = FindList(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  std::optional<PackageList> update = DecodeOrReport(*packages);
  if (!update) return EFI_INVALID_PARAMETER;
  list->Update(std::move(*update));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ListPackageLists(const EFI_HII_DATABASE_PROTOCOL*, UINT8 type, const EFI_GUID* guid, UINTN* size,
                                   EFI_HII_HANDLE* buffer) {
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> handles;
  for (const auto& [handle, registration] : gRegistrations) {
    if (registration.list.Has(type, guid)) handles.push_back(handle);
  }
  const EFI_STATUS status = CopyOut(RawBytes(handles.data(), handles.size()), buffer, size);
  return status == EFI_SUCCESS && handles.empty() ? EFI_NOT_FOUND : status;
}

EFI_STATUS EFIAPI ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE wanted, UINTN* size,
                                     EFI_HII_PACKAGE_LIST_HEADER* buffer) {
  std::vector<UINT8> bytes;
  for (auto& [handle, registration] : gRegistrations) {
    if (wanted == nullptr || wanted == handle) registration.list.EncodeTo(bytes);
  }
  return bytes.empty() ? EFI_NOT_FOUND : CopyOut(bytes, buffer, size);
}

EFI_STATUS EFIAPI GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE handle, EFI_HANDLE* driver) {
  const auto found = gRegistrations.find(handle);
  if (driver == nullptr || found == gRegistrations.end()) return EFI_INVALID_PARAMETER;
  *driver = found->second.driver;
  return EFI_SUCCESS;
}

template <EFI_STATUS kStatus, typename... Arguments>
EFI_STATUS EFIAPI Always(Arguments...) {
  return kStatus;
}

EFI_STATUS EFIAPI NewString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE handle, EFI_STRING_ID* id,
                            const CHAR8* language, const CHAR16* language_name, const CHAR16* text,
                            const EFI_FONT_INFO*) {
  if (id == nullptr || language == nullptr || text == nullptr) return EFI_INVALID_PARAMETER;
  PackageList* list = FindList(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  if (list->LastStringId() == std::numeric_limits<EFI_STRING_ID>::max()) return EFI_OUT_OF_RESOURCES;
  StringPackage* package = list->StringsIn(language);
  if (package == nullptr) package = &list->strings().emplace_back(language, language_name ? language_name : u"");
  *id = static_cast<EFI_STRING_ID>(list->LastStringId() + 1);
  package->Set(*id, text);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetString(const EFI_HII_STRING_PROTOCOL*, const CHAR8* language, EFI_HII_HANDLE handle,
                            EFI_STRING_ID id, CHAR16* buffer, UINTN* size, EFI_FONT_INFO** font) {
  if (language == nullptr || id == 0) return EFI_INVALID_PARAMETER;
  PackageList* list = FindList(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  const StringPackage* package = list->StringsIn(language);
  if (const std::u16string* text = package != nullptr ? package->Find(id) : nullptr) {
    if (font != nullptr) *font = nullptr;
    return CopyOut(TerminatedBytes(*text), buffer, size);
  }
  for (const StringPackage& other : list->strings()) {
    if (other.Find(id) != nullptr) return EFI_INVALID_LANGUAGE;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SetString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE handle, EFI_STRING_ID id,
                            const CHAR8* language, const CHAR16* text, const EFI_FONT_INFO*) {
  if (id == 0 || language == nullptr || text == nullptr) return EFI_INVALID_PARAMETER;
  PackageList* list = FindList(handle);
  StringPackage* package = list != nullptr ? list->StringsIn(language) : nullptr;
  if (package == nullptr || id > list->LastStringId()) return EFI_NOT_FOUND;
  package->Set(id, text);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE handle, CHAR8* buffer, UINTN* size) {
  PackageList* list = FindList(handle);
  if (list == nullptr || list->strings().empty()) return EFI_NOT_FOUND;
  std::string languages;
  for (const StringPackage& package : list->strings()) languages.append(package.PrimaryLanguage()).push_back(';');
  languages.pop_back();
  return CopyOut(TerminatedBytes(languages), buffer, size);
}

EFI_STATUS EFIAPI GetSecondaryLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE handle, const CHAR8* primary,
                                        CHAR8* buffer, UINTN* size) {
  if (primary == nullptr) return EFI_INVALID_PARAMETER;
  PackageList* list = FindList(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  const StringPackage* package = list->StringsIn(primary);
  if (package == nullptr) return EFI_INVALID_LANGUAGE;
  return CopyOut(TerminatedBytes(std::string(package->SecondaryLanguages())), buffer, size);
}

constinit EFI_HII_DATABASE_PROTOCOL gDatabaseProtocol = {
    .NewPackageList = NewPackageList,
    .RemovePackageList = RemovePackageList,
    .UpdatePackageList = UpdatePackageList,
    .ListPackageLists = ListPackageLists,
    .ExportPackageLists = ExportPackageLists,
    .RegisterPackageNotify = Always<EFI_UNSUPPORTED>,
    .UnregisterPackageNotify = Always<EFI_NOT_FOUND>,
    .FindKeyboardLayouts = Always<EFI_NOT_FOUND>,
    .GetKeyboardLayout = Always<EFI_NOT_FOUND>,
    .SetKeyboardLayout = Always<EFI_NOT_FOUND>,
    .GetPackageListHandle = GetPackageListHandle,
};

constinit EFI_HII_STRING_PROTOCOL gStringProtocol = {NewString, GetString, SetString, GetLanguages,
                                                     GetSecondaryLanguages};

}  // namespace

HiiDatabase::HiiDatabase(bool forms) { gTakesForms = forms; }

void HiiDatabase::PowerOn() {
  EFI_HANDLE handle = nullptr;
  ASSERT_EFI_ERROR(gBS->InstallProtocolInterface(&handle, &EFI_HII_DATABASE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                 &gDatabaseProtocol));
  ASSERT_EFI_ERROR(
      gBS->InstallProtocolInterface(&handle, &EFI_HII_STRING_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gStringProtocol));
}

void HiiDatabase::PowerOff() { gRegistrations.clear(); }

}  // namespace board
