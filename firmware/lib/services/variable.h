// UEFI variables. Anyone may have written one, so nothing here trusts a size or a terminator.
#pragma once

#include "lib/base/bytes.h"
#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/base/tables.h"

inline constexpr UINT32 kVolatileBootVariable = EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr UINT32 kVolatileRuntimeVariable = kVolatileBootVariable | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 kStoredBootVariable = kVolatileBootVariable | EFI_VARIABLE_NON_VOLATILE;
inline constexpr UINT32 kStoredRuntimeVariable = kVolatileRuntimeVariable | EFI_VARIABLE_NON_VOLATILE;

struct VariableName {
  String name;
  EFI_GUID vendor;
};

struct VariableContents {
  Bytes data;
  UINT32 attributes;
};

Result<Bytes> ReadVariable(const CHAR16* name, const EFI_GUID& vendor);
Result<VariableContents> ReadVariableWithAttributes(const CHAR16* name, const EFI_GUID& vendor);
bool VariableExists(const CHAR16* name, const EFI_GUID& vendor);

// A variable that holds one number or record; any other size is EFI_BAD_BUFFER_SIZE.
template <PlainRecord T>
Result<T> ReadVariableAs(const CHAR16* name, const EFI_GUID& vendor) {
  T value;
  UINTN size = sizeof(T);
  const EFI_STATUS status = gRT->GetVariable(name, &vendor, nullptr, &size, &value);
  if (status != EFI_BUFFER_TOO_SMALL) TRY(status);
  if (size != sizeof(T)) return Error(EFI_BAD_BUFFER_SIZE);
  return value;
}

// Writing no bytes deletes the variable.
Result<void> WriteVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data);
// Whatever its attributes; EFI_NOT_FOUND when there is none.
Result<void> DeleteVariable(const CHAR16* name, const EFI_GUID& vendor);

// The names of all variables in the firmware's order, taken at once so that the caller may change them as it goes.
Result<Vector<VariableName>> ListVariables();
