#include "lib/services/protocol.h"

namespace {

Result<Vector<EFI_HANDLE>> LocateHandles(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* guid) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  const EFI_STATUS status = gBS->LocateHandleBuffer(type, guid, nullptr, &count, &handles);
  if (status == EFI_NOT_FOUND) return Vector<EFI_HANDLE>();
  TRY(status);
  return Vector<EFI_HANDLE>::Adopt(handles, count);
}

}  // namespace

bool HasProtocol(EFI_HANDLE handle, const EFI_GUID& guid) { return HandleProtocol<void>(handle, guid).Ok(); }

Result<Vector<EFI_HANDLE>> HandlesWith(const EFI_GUID& guid) { return LocateHandles(ByProtocol, &guid); }

Result<Vector<EFI_HANDLE>> EveryHandle() { return LocateHandles(AllHandles, nullptr); }

Result<Vector<const EFI_GUID*>> ProtocolsOn(EFI_HANDLE handle) {
  UINTN count = 0;
  EFI_GUID** guids = nullptr;
  TRY(gBS->ProtocolsPerHandle(handle, &guids, &count));
  return Vector<const EFI_GUID*>::Adopt(const_cast<const EFI_GUID**>(guids), count);
}

Result<Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>> OpenersOf(EFI_HANDLE handle, const EFI_GUID& guid) {
  UINTN count = 0;
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* entries = nullptr;
  TRY(gBS->OpenProtocolInformation(handle, &guid, &entries, &count));
  return Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>::Adopt(entries, count);
}

void* FindConfigurationTable(const EFI_GUID& guid) {
  for (const EFI_CONFIGURATION_TABLE& table : std::span(gST->ConfigurationTable, gST->NumberOfTableEntries)) {
    if (table.VendorGuid == guid) return table.VendorTable;
  }
  return nullptr;
}

Result<ProtocolUse> ProtocolUse::Open(EFI_HANDLE handle, const EFI_GUID& guid, EFI_HANDLE agent, EFI_HANDLE controller,
                                      UINT32 attributes) {
  void* interface = nullptr;
  TRY(gBS->OpenProtocol(handle, &guid, &interface, agent, controller, attributes));
  ProtocolUse opened;
  opened.use_ = {.guid = &guid, .interface = interface, .handle = handle, .agent = agent, .controller = controller};
  return opened;
}

void ProtocolUse::Close() {
  const Use use = std::exchange(use_, {});
  if (use.guid != nullptr) gBS->CloseProtocol(use.handle, use.guid, use.agent, use.controller);
}

Result<InstalledProtocol> InstalledProtocol::Install(EFI_HANDLE handle, const EFI_GUID& guid, const void* interface) {
  TRY(gBS->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, const_cast<void*>(interface)));
  InstalledProtocol installed;
  installed.entry_ = {.guid = &guid, .interface = const_cast<void*>(interface), .handle = handle};
  return installed;
}

Result<void> InstalledProtocol::Uninstall() {
  if (entry_.guid == nullptr) return {};
  TRY(gBS->UninstallProtocolInterface(entry_.handle, entry_.guid, entry_.interface));
  entry_ = {};
  return {};
}
