// The variable services, and the lock protocol that makes a variable read-only from the end of DXE on.
#pragma once

#include <filesystem>
#include <span>
#include <unordered_set>

#include "board/core/device.h"
#include "board/core/variable_store.h"
#include "lib/base/served.h"
#include "uefi/variable_lock.h"

namespace board {

class Variables final : public Device {
 public:
  // Without a `file`, non-volatile variables last as long as this object. A damaged file ends the process, untouched.
  explicit Variables(const std::filesystem::path& file = {});

  void PowerOn() override;

 private:
  static EFI_STATUS EFIAPI GetVariable(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* size,
                                       void* data);
  static EFI_STATUS EFIAPI GetNextVariableName(UINTN* name_size, CHAR16* name, EFI_GUID* vendor);
  static EFI_STATUS EFIAPI SetVariable(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN size,
                                       const void* data);
  static EFI_STATUS EFIAPI QueryVariableInfo(UINT32 attributes, UINT64* capacity, UINT64* remaining, UINT64* largest);
  static void EFIAPI OnEndOfDxe(EFI_EVENT event, void* context);
  EFI_STATUS RequestToLock(const CHAR16* name, const EFI_GUID* vendor);

  Result<void> Set(const VariableKeyView& name, UINT32 attributes, std::span<const UINT8> data, bool append);
  Result<void> CheckRoom(size_t footprint, bool non_volatile, size_t replaced) const;
  Result<void> Commit(Variable variable);
  Result<void> SaveWith(const Variable& change) const;

  static inline Variables* powered_ = nullptr;

  std::filesystem::path file_;
  VariableStore store_;
  std::unordered_set<VariableKey, VariableKey::Hash, VariableKey::Equal> locked_;
  bool dxe_ended_ = false;
  Served<VARIABLE_LOCK_PROTOCOL, Variables> lock_protocol_;
};

}  // namespace board
