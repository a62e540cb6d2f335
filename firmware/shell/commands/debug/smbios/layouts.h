// The fields of each type of structure, as rows in the order in which they are shown.
#pragma once

#include "shell/commands/debug/smbios/printers.h"

namespace shell::debug1::smbios {

struct Field {
  enum class Form : UINT8 { kString, kDecimal, kHex, kDump, kDecoded, kMessage, kSince, kCustom };
  using Routine = Result<void> (*)(const Printer& out, const Structure& structure);

  Form form;
  UINT8 offset = 0;
  UINT8 size = 0;
  // Printed first, if the field is there.
  EFI_STRING_ID message = 0;
  union {
    const CHAR8* name = nullptr;
    const Decoder* decoder;
    UINT16 version;
    Routine routine;
  };
};

std::span<const Field> FieldsOfType(UINT8 type);

// The one printer of rows. Their offsets count from `base`.
Result<void> PrintFields(const Printer& out, const Structure& structure, std::span<const Field> fields,
                         size_t base = 0);

constexpr UINT8 kByte = 1, kWord = 2, kDword = 4, kQword = 8;

constexpr Field Text(const CHAR8* name, UINT8 offset) { return {Field::Form::kString, offset, kByte, 0, {name}}; }
constexpr Field Decimal(const CHAR8* name, UINT8 offset, UINT8 size = kByte) {
  return {Field::Form::kDecimal, offset, size, 0, {name}};
}
constexpr Field Hex(const CHAR8* name, UINT8 offset, UINT8 size = kByte) {
  return {Field::Form::kHex, offset, size, 0, {name}};
}
constexpr Field Dump(const CHAR8* name, UINT8 offset, UINT8 size) {
  return {Field::Form::kDump, offset, size, 0, {name}};
}
constexpr Field Decoded(const Decoder& decoder, UINT8 offset, UINT8 size = kByte) {
  return {.form = Field::Form::kDecoded, .offset = offset, .size = size, .decoder = &decoder};
}
constexpr Field Prefixed(EFI_STRING_ID message, Field field) {
  field.message = message;
  return field;
}
constexpr Field Message(EFI_STRING_ID message) { return {.form = Field::Form::kMessage, .message = message}; }
// The rows behind this one are shown only for a table of at least this version.
constexpr Field Since(UINT8 major, UINT8 minor) {
  return {.form = Field::Form::kSince, .version = Version(major, minor)};
}
constexpr Field Custom(Field::Routine routine) { return {.form = Field::Form::kCustom, .routine = routine}; }

// The fields that depend on others, and the lists.
Result<void> PrintBiosSize(const Printer& out, const Structure& structure);
Result<void> PrintEitherFamily(const Printer& out, const Structure& structure);
Result<void> PrintControllerCapacity(const Printer& out, const Structure& structure);
Result<void> PrintControlledHandles(const Printer& out, const Structure& structure);
Result<void> PrintSlotIdentity(const Printer& out, const Structure& structure);
Result<void> PrintOnboardDevices(const Printer& out, const Structure& structure);
Result<void> PrintCountedStrings(const Printer& out, const Structure& structure);
Result<void> PrintGroupItems(const Printer& out, const Structure& structure);
Result<void> PrintChannelDevices(const Printer& out, const Structure& structure);
Result<void> PrintAdditionalEntries(const Printer& out, const Structure& structure);
Result<void> PrintDeviceEnabled(const Printer& out, const Structure& structure);

}  // namespace shell::debug1::smbios
