#include "lib/hii/setup_page.h"

#include "lib/base/memory.h"
#include "lib/base/scope.h"
#include "lib/hii/config.h"
#include "lib/hii/form_update.h"
#include "lib/hii/protocols.h"
#include "lib/services/console.h"

SetupPage::SetupPage(const Definition& definition)
    : definition_(definition),
      access_{{Member<&SetupPage::AccessExtractConfig>::Call, Member<&SetupPage::AccessRouteConfig>::Call,
               Member<&SetupPage::AccessCallback>::Call},
              this} {}

Result<void> SetupPage::Install(const Parent& parent) {
  ASSERT(handle_ == nullptr);
  parent_ = parent;
  auto node = MakeNode<VENDOR_DEVICE_PATH>(HARDWARE_DEVICE_PATH, HW_VENDOR_DP);
  node.Guid = definition_.vendor != nullptr ? *definition_.vendor : definition_.form_set;
  const DevicePathView above =
      parent.controller != nullptr ? TRY(DevPathOfHandle(parent.controller)) : DevicePathView();
  path_ = TRY(DevPathAppendNode(above, node));

  ScopeGuard undo([this] { Ignore(Remove()); });
  EFI_HANDLE handle = nullptr;
  TRY(gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.raw(), &Access::kGuid,
                                             &access_, nullptr));
  handle_ = handle;
  TRY(OpenParent());
  TRY(RegisterPackages());
  undo.Dismiss();
  return {};
}

Result<void> SetupPage::OpenParent() {
  if (parent_.controller == nullptr) return {};
  parent_use_ = TRY(ProtocolUse::Open(parent_.controller, *parent_.protocol, parent_.agent, handle_,
                                      EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

Result<void> SetupPage::Remove() {
  if (handle_ != nullptr) {
    parent_use_.Close();
    ScopeGuard undo([this] { Ignore(OpenParent()); });
    TRY(gBS->UninstallMultipleProtocolInterfaces(handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.raw(), &Access::kGuid,
                                                 &access_, nullptr));
    undo.Dismiss();
    handle_ = nullptr;
  }
  UnregisterPackages();
  path_ = {};
  return {};
}

Result<void> SetupPage::RegisterPackages() {
  UnregisterPackages();
  const EFI_GUID& guid = definition_.package_list != nullptr ? *definition_.package_list : definition_.form_set;
  packages_ = TRY(HiiInstallPackageList(guid, handle_, {definition_.forms, definition_.strings}));
  return {};
}

Result<void> SetupPage::Changes::ApplyTo(MutableByteSpan storage) const {
  return HiiConfigResponseToBlock(configuration_, storage);
}

Result<void> SetupPage::ReadBrowserData(MutableByteSpan storage) const {
  ASSERT(definition_.storage != nullptr && storage.size() == definition_.storage->size);
  return HiiReadBrowserData(definition_.storage->guid, definition_.storage->name, storage);
}

Result<void> SetupPage::WriteBrowserData(ByteSpan storage) const {
  ASSERT(definition_.storage != nullptr && storage.size() == definition_.storage->size);
  return HiiWriteBrowserData(definition_.storage->guid, definition_.storage->name, storage);
}

Result<void> SetupPage::ReplaceBetweenLabels(EFI_FORM_ID form, UINT16 label, const HII_OPCODE_BUFFER& opcodes,
                                             UINT16 end_label) const {
  HII_OPCODE_BUFFER start(ifr::Label(label));
  start.Append(opcodes);
  const HII_OPCODE_BUFFER end(ifr::Label(end_label));
  return HiiFormUpdate(packages_, &definition_.form_set, form, start, &end);
}

void SetupPage::PopUp(TextView line) { ConsolePopUpForKey(EFI_LIGHTGRAY | EFI_BACKGROUND_BLUE, {line}); }

Error SetupPage::Refuse(TextView line, EFI_STATUS status) {
  PopUp(line);
  return Error(status);
}

bool SetupPage::IsAddressedBy(TextView configuration) const {
  const ifr::Storage* storage = definition_.storage;
  return storage != nullptr && HiiConfigHeaderMatches(configuration, &storage->guid, storage->name);
}

Result<String> SetupPage::WholeStorageRequest() const {
  String request = TRY(HiiBuildConfigHeader(&definition_.storage->guid, definition_.storage->name, handle_));
  TRY(HiiAppendWholeRange(request, definition_.storage->size));
  return request;
}

EFI_STATUS SetupPage::AccessExtractConfig(const CHAR16* request, const CHAR16** progress, EFI_STRING* results) {
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *progress = request;
  const TextView text = ViewOf(request);
  if (definition_.storage == nullptr || (request != nullptr && !IsAddressedBy(text))) return EFI_NOT_FOUND;

  Bytes storage = TRY(Bytes::WithSize(definition_.storage->size));
  // A storage may hold secrets.
  const ScopeGuard wipe([&storage] { MemZero(storage.data(), storage.size()); });
  TRY(Load(storage));
  if (text.contains(u"OFFSET")) {
    if (gHiiConfigRoutingProtocol == nullptr) return EFI_UNSUPPORTED;
    return gHiiConfigRoutingProtocol->BlockToConfig(gHiiConfigRoutingProtocol, request, storage.data(), storage.size(),
                                                    results, progress);
  }
  const String whole = TRY(WholeStorageRequest());
  *results = TRY(TRY(HiiConfigBlockToResponse(whole.CStr(), storage)).Release());
  *progress = request + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS SetupPage::AccessRouteConfig(const CHAR16* configuration, const CHAR16** progress) {
  if (progress != nullptr) *progress = configuration;
  if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  const TextView text = configuration;
  if (!IsAddressedBy(text)) return EFI_NOT_FOUND;
  TRY(Commit(Changes(configuration)));
  *progress += text.size();
  return EFI_SUCCESS;
}

EFI_STATUS SetupPage::AccessCallback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type,
                                     EFI_IFR_TYPE_VALUE* value, EFI_BROWSER_ACTION_REQUEST* request) {
  const bool is_change = action == EFI_BROWSER_ACTION_CHANGING || action == EFI_BROWSER_ACTION_CHANGED;
  if (is_change && (value == nullptr || request == nullptr)) return EFI_INVALID_PARAMETER;
  EFI_IFR_TYPE_VALUE no_value{};
  const EFI_BROWSER_ACTION_REQUEST next = TRY(Callback({action, question, type, value != nullptr ? *value : no_value}));
  if (request != nullptr) *request = next;
  return EFI_SUCCESS;
}
