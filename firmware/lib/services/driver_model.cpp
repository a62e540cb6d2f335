#include "lib/services/driver_model.h"

#include "lib/services/protocol.h"

namespace {

constexpr size_t kIso639CodeLength = 3;

// Whether any of the codes between semicolons matches.
bool AnyListedCode(AsciiView list, auto&& matches) {
  while (!list.empty()) {
    const AsciiView code = list.substr(0, list.find(';'));
    if (!code.empty() && matches(code)) return true;
    list.remove_prefix(code.empty() ? 1 : code.size());
  }
  return false;
}

bool IsSupported(AsciiView language, AsciiView supported, LanguageCodes codes) {
  if (codes == LanguageCodes::kRfc4646) {
    return AnyListedCode(supported, [language](AsciiView code) { return code == language; });
  }
  for (; supported.size() >= kIso639CodeLength; supported.remove_prefix(kIso639CodeLength)) {
    if (Iso639CodeEqual(language, supported)) return true;
  }
  return false;
}

// Null if the language is supported but no row serves it.
Result<const NAME_STRING_ENTRY*> FindRow(const CHAR8* language, AsciiView supported,
                                         std::span<const NAME_STRING_ENTRY> table, LanguageCodes codes) {
  if (language == nullptr) return Error(EFI_INVALID_PARAMETER);
  const AsciiView wanted = language;
  if (!IsSupported(wanted, supported, codes)) return Error(EFI_UNSUPPORTED);
  for (const NAME_STRING_ENTRY& row : table) {
    if (AnyListedCode(ViewOf(row.LanguageList), [wanted](AsciiView code) { return wanted.starts_with(code); }))
      return &row;
  }
  return nullptr;
}

}  // namespace

Result<void> InstallDriverBindingWithNames(EFI_HANDLE image, EFI_DRIVER_BINDING_PROTOCOL& binding, EFI_HANDLE handle,
                                           EFI_COMPONENT_NAME_PROTOCOL* name, EFI_COMPONENT_NAME2_PROTOCOL* name2) {
  binding.ImageHandle = image;
  binding.DriverBindingHandle = handle;
  // The first null GUID ends the firmware's list.
  struct {
    const EFI_GUID* guid;
    void* interface;
  } names[2] = {};
  size_t count = 0;
  if (name != nullptr && !PcdComponentNameOff) names[count++] = {&EFI_COMPONENT_NAME_PROTOCOL_GUID, name};
  if (name2 != nullptr && !PcdComponentName2Off) names[count] = {&EFI_COMPONENT_NAME2_PROTOCOL_GUID, name2};
  return gBS->InstallMultipleProtocolInterfaces(&binding.DriverBindingHandle, &EFI_DRIVER_BINDING_PROTOCOL_GUID,
                                                &binding, names[0].guid, names[0].interface, names[1].guid,
                                                names[1].interface, nullptr);
}

Result<Event> CreateProtocolNotifyEvent(const EFI_GUID& protocol, EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context,
                                        void** registration) {
  Event event = TRY(Event::Create(EVT_NOTIFY_SIGNAL, level, notify, context));
  void* unused_key = nullptr;
  TRY(gBS->RegisterProtocolNotify(&protocol, event.Get(), registration != nullptr ? registration : &unused_key));
  event.Signal();
  return event;
}

Result<void> ChildHandleTest(EFI_HANDLE controller, EFI_HANDLE child, const EFI_GUID& protocol) {
  for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& entry : OpenersOf(controller, protocol).ValueOr({})) {
    if (entry.ControllerHandle == child && (entry.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) != 0) return {};
  }
  return Error(EFI_UNSUPPORTED);
}

Result<HeldLock> TplLockTryAcquire(TPL_LOCK& lock) {
  ASSERT(lock.Lock != EfiLockUninitialized);
  if (lock.Lock == EfiLockAcquired) return Error(EFI_ACCESS_DENIED);
  lock.SavedTpl = gBS->RaiseTPL(lock.Priority);
  lock.Lock = EfiLockAcquired;
  return HeldLock(lock);
}

void TplLockRelease(TPL_LOCK& lock) {
  ASSERT(lock.Lock == EfiLockAcquired);
  lock.Lock = EfiLockReleased;
  gBS->RestoreTPL(lock.SavedTpl);
}

Result<const CHAR16*> NameTableLookup(const CHAR8* language, AsciiView supported,
                                      std::span<const NAME_STRING_ENTRY> table, LanguageCodes codes) {
  const NAME_STRING_ENTRY* row = TRY(FindRow(language, supported, table, codes));
  if (row == nullptr) return Error(EFI_UNSUPPORTED);
  return row->NameText;
}

Result<void> NameTableAdd(const CHAR8* language, AsciiView supported, NameTable& table, TextView name,
                          LanguageCodes codes) {
  if (name.empty()) return Error(EFI_INVALID_PARAMETER);
  if (TRY(FindRow(language, supported, table, codes)) != nullptr) return Error(EFI_ALREADY_STARTED);
  AsciiString own_language = TRY(AsciiString::Copy(language));
  String own_name = TRY(String::Copy(name));
  const NAME_STRING_ENTRY row = {.LanguageList = own_language.CStr(), .NameText = own_name.CStr()};
  TRY(table.rows.Reserve(table.rows.size() + 1));
  TRY(table.texts.Append({std::move(own_language), std::move(own_name)}));
  return table.rows.Append(row);
}

bool Iso639CodeEqual(AsciiView first, AsciiView second) {
  return first.size() >= kIso639CodeLength && second.size() >= kIso639CodeLength &&
         UnalignedRead24(first.data()) == UnalignedRead24(second.data());
}

UINT32 UnalignedRead24(const void* bytes) {
  const auto* at = static_cast<const UINT8*>(bytes);
  return at[0] | UINT32{at[1]} << 8 | UINT32{at[2]} << 16;
}
