#include "lib/load_option/numbered_variable.h"

#include "lib/base/format.h"
#include "lib/base/number.h"
#include "lib/base/text.h"
#include "lib/services/variable.h"

NumberedName::NumberedName(TextView prefix, UINT16 number) { StrFormat(text_, u"%s%04x", prefix, number); }

std::optional<UINT16> NumberedName::Parse(TextView prefix, TextView name) {
  const auto number = static_cast<UINT16>(ParseHex(Mid(name, prefix.size()), UINT16_MAX).ValueOr(0));
  if (NumberedName(prefix, number).View() != name) return std::nullopt;
  return number;
}

Result<UINT16> FindFreeNumber(TextView prefix, std::span<const UINT16> listed, UINT16 highest) {
  Vector<bool> is_listed;
  for (const UINT16 number : listed) {
    if (number >= is_listed.size()) TRY(is_listed.Resize(size_t{number} + 1));
    is_listed[number] = true;
  }
  for (size_t number = 0; number <= highest; ++number) {
    if (number < is_listed.size() && is_listed[number]) continue;
    // A variable that cannot be read may still be there.
    const NumberedName name(prefix, static_cast<UINT16>(number));
    UINTN size = 0;
    if (gRT->GetVariable(name.CStr(), &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr) == EFI_NOT_FOUND) {
      return static_cast<UINT16>(number);
    }
  }
  return Error(EFI_NOT_FOUND);
}

Result<void> StoreVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data) {
  if (data.empty()) {
    const Result<void> deleted = DeleteVariable(name, vendor);
    return deleted.Status() == EFI_NOT_FOUND ? Result<void>() : deleted;
  }
  const Result<void> written = WriteVariable(name, vendor, attributes, data);
  if (written.Status() != EFI_INVALID_PARAMETER) return written;

  // The firmware changes a variable's attributes only by way of deleting it.
  const Result<VariableContents> old = ReadVariableWithAttributes(name, vendor);
  if (!old || old->attributes == attributes) return written;
  TRY(DeleteVariable(name, vendor));
  const Result<void> rewritten = WriteVariable(name, vendor, attributes, data);
  if (!rewritten) Ignore(WriteVariable(name, vendor, old->attributes, old->data));
  return rewritten;
}

Result<void> StoreBootVariable(const CHAR16* name, ByteSpan data) {
  return StoreVariable(name, EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, data);
}
