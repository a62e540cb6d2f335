// What drivers share: installing a binding, hearing of new protocols, locks, and tables of component names.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/served.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "lib/services/event.h"
#include "lib/services/language.h"
#include "uefi/driver_model.h"

// Each keeps a version of the component name protocol from being installed.
inline constexpr bool PcdComponentNameOff = true;
inline constexpr bool PcdComponentName2Off = true;

// Fills in the binding's two handles and installs it, with those names that are given and not switched off: all or
// nothing. A null `handle` makes a new one.
Result<void> InstallDriverBindingWithNames(EFI_HANDLE image, EFI_DRIVER_BINDING_PROTOCOL& binding, EFI_HANDLE handle,
                                           EFI_COMPONENT_NAME_PROTOCOL* name = nullptr,
                                           EFI_COMPONENT_NAME2_PROTOCOL* name2 = nullptr);

// An event that is signalled whenever the protocol is installed, and once right away for the instances that exist
// already. The registration's key is stored before that, for a notification that wants it.
Result<Event> CreateProtocolNotifyEvent(const EFI_GUID& protocol, EFI_TPL level, EFI_EVENT_NOTIFY notify,
                                        void* context = nullptr, void** registration = nullptr);

// EFI_UNSUPPORTED unless the controller's protocol is open for `child` as one of its children.
Result<void> ChildHandleTest(EFI_HANDLE controller, EFI_HANDLE child, const EFI_GUID& protocol);

enum TPL_LOCK_STATE : UINT32 { EfiLockUninitialized, EfiLockReleased, EfiLockAcquired };

// Keeps the task priority raised while it is held.
struct TPL_LOCK {
  EFI_TPL Priority;
  EFI_TPL SavedTpl;
  TPL_LOCK_STATE Lock;
};

constexpr TPL_LOCK TplLockInit(EFI_TPL priority) {
  ASSERT(priority <= TPL_HIGH_LEVEL);
  return {.Priority = priority, .SavedTpl = TPL_APPLICATION, .Lock = EfiLockReleased};
}

// It is HeldLock's to call.
void TplLockRelease(TPL_LOCK& lock);

// Releases a lock at the end of the scope.
class [[nodiscard]] HeldLock {
 public:
  explicit HeldLock(TPL_LOCK& acquired) : lock_(&acquired) {}
  HeldLock(HeldLock&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
  HeldLock& operator=(HeldLock&&) = delete;
  ~HeldLock() {
    if (lock_ != nullptr) TplLockRelease(*lock_);
  }

 private:
  TPL_LOCK* lock_;
};

// EFI_ACCESS_DENIED while the lock is held.
Result<HeldLock> TplLockTryAcquire(TPL_LOCK& lock);

// A name in the languages of a list such as "eng;en". Each code also serves the languages that start with it.
struct NAME_STRING_ENTRY {
  const CHAR8* LanguageList;
  const CHAR16* NameText;
};

// A table of names that is built at run time, by NameTableAdd.
struct NameTable {
  struct Texts {
    AsciiString languages;
    String name;
  };

  operator std::span<const NAME_STRING_ENTRY>() const { return rows.Span(); }

  Vector<NAME_STRING_ENTRY> rows;
  // What the rows point to.
  Vector<Texts> texts;
};

// The table's own text, from its first row that serves the language. Both this and NameTableAdd take the language as
// the protocol's caller gave it: EFI_INVALID_PARAMETER for null, EFI_UNSUPPORTED unless `supported` lists it exactly.
Result<const CHAR16*> NameTableLookup(const CHAR8* language, AsciiView supported,
                                      std::span<const NAME_STRING_ENTRY> table, LanguageCodes codes);
// EFI_INVALID_PARAMETER for an empty name; EFI_ALREADY_STARTED if a row serves the language already.
Result<void> NameTableAdd(const CHAR8* language, AsciiView supported, NameTable& table, TextView name,
                          LanguageCodes codes);
inline void NameTableFree(NameTable& table) { table = {}; }

// A controller's name, or a child's of it; the text may change at the next call. EFI_UNSUPPORTED for one that has none.
using ControllerNamer = Result<const CHAR16*> (*)(EFI_HANDLE controller, EFI_HANDLE child);

// Either version of the component name protocol, for a driver whose names exist only in English: "eng" for the first,
// "en" for the second. A driver that names no controller gives no namer.
//
//   constexpr CHAR16 kDriverName[] = u"Sample Driver";
//   constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName(kDriverName, ChildName);
//   constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2(kDriverName, ChildName);
template <typename Protocol>
class EnglishComponentName : public Protocol {
 public:
  constexpr EnglishComponentName(const CHAR16* driver, ControllerNamer controller = nullptr)
      : Protocol{Member<&EnglishComponentName::DriverName>::Call, Member<&EnglishComponentName::ControllerName>::Call,
                 kIsIso639 ? "eng" : "en"},
        driver_(driver),
        controller_(controller) {}

 private:
  static constexpr bool kIsIso639 = std::same_as<Protocol, EFI_COMPONENT_NAME_PROTOCOL>;

  EFI_STATUS DriverName(const CHAR8* language, const CHAR16** name) const { return Give(driver_, language, name); }

  // The controller is sought first, so that one without a name is unsupported in any language.
  EFI_STATUS ControllerName(EFI_HANDLE controller, EFI_HANDLE child, const CHAR8* language, const CHAR16** name) const {
    if (controller_ == nullptr) return EFI_UNSUPPORTED;
    return Give(TRY(controller_(controller, child)), language, name);
  }

  EFI_STATUS Give(const CHAR16* text, const CHAR8* language, const CHAR16** name) const {
    if (name == nullptr) return EFI_INVALID_PARAMETER;
    const NAME_STRING_ENTRY table[] = {{"eng;en", text}};
    *name = TRY(NameTableLookup(language, this->SupportedLanguages, table,
                                kIsIso639 ? LanguageCodes::kIso639 : LanguageCodes::kRfc4646));
    return EFI_SUCCESS;
  }

  const CHAR16* driver_;
  ControllerNamer controller_;
};

// Whether both start with the same three letters.
bool Iso639CodeEqual(AsciiView first, AsciiView second);

// Three bytes, at any address, as a little-endian number.
UINT32 UnalignedRead24(const void* bytes);
