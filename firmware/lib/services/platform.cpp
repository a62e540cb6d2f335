#include "lib/services/platform.h"

#include "lib/services/image.h"

namespace {

constinit PCD_PROTOCOL* gPcd = nullptr;
constinit EFI_HOB_GENERIC_HEADER* gHobList = nullptr;

bool EndsList(const EFI_HOB_GENERIC_HEADER& block) {
  return block.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST || block.HobLength < sizeof(block);
}

}  // namespace

PCD_PROTOCOL* PcdLibFindProtocol() {
  if (gPcd == nullptr) gPcd = LocateProtocol<PCD_PROTOCOL>().ValueOr(nullptr);
  return gPcd;
}

PCD_PROTOCOL& PcdLibGetProtocol() {
  if (gPcd == nullptr) {
    const Result<PCD_PROTOCOL*> located = LocateProtocol<PCD_PROTOCOL>();
    ASSERT_EFI_ERROR(located.Status());
    gPcd = *located;
    ASSERT(gPcd != nullptr);
  }
  return *gPcd;
}

bool PcdLibGetBoolean(UINTN token) { return PcdLibGetProtocol().GetBool(token) != 0; }

Result<void> PcdLibSetBoolean(UINTN token, bool value) { return PcdLibGetProtocol().SetBool(token, value); }

Result<void> DxeServicesTableConstructor() {
  gDS = static_cast<EFI_DXE_SERVICES*>(FindConfigurationTable(DXE_SERVICES_TABLE_GUID));
  if (gDS == nullptr) return RefuseStart("DXE services table");
  return {};
}

Result<void> DxeServicesTableLookup() {
  gDS = static_cast<EFI_DXE_SERVICES*>(FindConfigurationTable(DXE_SERVICES_TABLE_GUID));
  return {};
}

Result<void> HobListConstructor() {
  gHobList = static_cast<EFI_HOB_GENERIC_HEADER*>(FindConfigurationTable(HOB_LIST_GUID));
  if (gHobList == nullptr) return RefuseStart("HOB list");
  return {};
}

EFI_HOB_GENERIC_HEADER* HobLibGetList() {
  ASSERT(gHobList != nullptr);
  return gHobList;
}

EFI_BOOT_MODE HobLibBootMode() { return reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE*>(HobLibGetList())->BootMode; }

EFI_HOB_GENERIC_HEADER* HobLibNextOfType(UINT16 type, EFI_HOB_GENERIC_HEADER* start) {
  ASSERT(start != nullptr);
  for (EFI_HOB_GENERIC_HEADER* block = start; !EndsList(*block); block = HobAfter(block)) {
    if (block->HobType == type) return block;
  }
  return nullptr;
}

EFI_HOB_GUID_TYPE* HobLibNextGuided(const EFI_GUID& name, EFI_HOB_GENERIC_HEADER* start) {
  while (EFI_HOB_GENERIC_HEADER* block = HobLibNextOfType(EFI_HOB_TYPE_GUID_EXTENSION, start)) {
    auto* named = reinterpret_cast<EFI_HOB_GUID_TYPE*>(block);
    if (block->HobLength >= sizeof(*named) && named->Name == name) return named;
    start = HobAfter(block);
  }
  return nullptr;
}

EFI_HOB_GUID_TYPE* HobLibFirstGuided(const EFI_GUID& name) { return HobLibNextGuided(name, HobLibGetList()); }

EFI_HOB_GENERIC_HEADER* HobAfter(EFI_HOB_GENERIC_HEADER* block) {
  return reinterpret_cast<EFI_HOB_GENERIC_HEADER*>(reinterpret_cast<UINT8*>(block) + block->HobLength);
}

MutableByteSpan HobData(EFI_HOB_GUID_TYPE& block) {
  return MutableBytesAt(&block, block.Header.HobLength).subspan(sizeof(block));
}
