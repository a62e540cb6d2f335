// The scalar types, the calling convention and the GUID of the UEFI standard.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The build defines EFIAPI as the calling convention that the standard gives the target processor.
#ifndef EFIAPI
#error "EFIAPI must be defined by the build"
#endif

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using UINTN = size_t;
using INT8 = int8_t;
using INT16 = int16_t;
using INT32 = int32_t;
using INT64 = int64_t;
using INTN = ptrdiff_t;
using CHAR8 = char;
using CHAR16 = char16_t;
// A byte rather than bool: other firmware may hand over any non-zero value for true.
using BOOLEAN = uint8_t;

using EFI_STATUS = UINTN;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_TPL = UINTN;
using EFI_LBA = UINT64;
using EFI_PHYSICAL_ADDRESS = UINT64;
using EFI_VIRTUAL_ADDRESS = UINT64;

static_assert(sizeof(UINTN) == 8, "Orvix runs on 64-bit processors only");

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];

  constexpr bool operator==(const EFI_GUID&) const = default;
};
static_assert(sizeof(EFI_GUID) == 16);

// A GUID in its registry form, "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid. A malformed one does not compile.
consteval EFI_GUID operator""_guid(const char* text, size_t length) {
  if (length != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') __builtin_trap();
  const auto field = [text](size_t start, size_t digits) {
    UINT32 value = 0;
    for (size_t i = start; i < start + digits; ++i) {
      const bool is_decimal = text[i] >= '0' && text[i] <= '9';
      if (!is_decimal && (text[i] < 'a' || text[i] > 'f')) __builtin_trap();
      value = value * 16 + static_cast<UINT32>(is_decimal ? text[i] - '0' : text[i] - 'a' + 10);
    }
    return value;
  };
  EFI_GUID guid{field(0, 8), static_cast<UINT16>(field(9, 4)), static_cast<UINT16>(field(14, 4)), {}};
  for (size_t i = 0; i < 8; ++i) guid.Data4[i] = static_cast<UINT8>(field((i < 2 ? 19 : 20) + 2 * i, 2));
  return guid;
}
