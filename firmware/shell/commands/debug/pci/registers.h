// Captured registers, the fields in them, and the one printer that shows a table of fields.
#pragma once

#include "lib/base/bytes.h"
#include "lib/shell/command.h"

namespace shell::debug1::pci {

// Some bits of the register of `size` bytes at `offset`.
struct Bits {
  UINT16 offset;
  UINT8 size;
  UINT8 low = 0;
  UINT8 high = 8 * size - 1;

  constexpr Bits Only(UINT8 from_high, UINT8 to_low) const { return {offset, size, to_low, from_high}; }
};
constexpr Bits Byte(size_t offset) { return {static_cast<UINT16>(offset), sizeof(UINT8)}; }
constexpr Bits Word(size_t offset) { return {static_cast<UINT16>(offset), sizeof(UINT16)}; }
constexpr Bits Dword(size_t offset) { return {static_cast<UINT16>(offset), sizeof(UINT32)}; }
constexpr Bits Qword(size_t offset) { return {static_cast<UINT16>(offset), sizeof(UINT64)}; }
// Of the register that is being explained.
constexpr Bits Range(UINT8 high, UINT8 low) { return Dword(0).Only(high, low); }
constexpr Bits Bit(UINT8 number) { return Range(number, number); }

// A text for each value of a field. The last stands for the larger values too.
using Names = std::span<const CHAR8* const>;

// A set of Express device and port types, with a bit for each.
using Ports = UINT16;
inline constexpr Ports kEveryPort = 0xFFFF;

// A format: a message of the command set, or a literal.
struct Wording {
  constexpr Wording(EFI_STRING_ID message) : message(message) {}
  constexpr Wording(const CHAR16* literal) : literal(literal) {}

  EFI_STRING_ID message = 0;
  const CHAR16* literal = nullptr;
};

// The format takes the field's value, or its name if it has names.
struct Field {
  Wording format;
  Bits bits;
  Names names = {};
  Ports ports = kEveryPort;
};

// The message takes the register's offset and its value.
struct Register {
  EFI_STRING_ID message;
  Bits bits;
};

class Registers {
 public:
  Registers(const Invocation& call, ByteSpan bytes) : call_(call), bytes_(bytes) {}

  ByteSpan Data() const { return bytes_; }
  bool Has(Bits bits) const { return size_t{bits.offset} + bits.size <= bytes_.size(); }
  // Zero for what lies outside.
  UINT64 operator[](Bits bits) const;

  void Print(EFI_STRING_ID message, const auto&... arguments) const { call_.Print(message, arguments...); }

  void Show(Register row) const { Print(row.message, row.bits.offset, (*this)[row.bits]); }
  void Show(std::span<const Register> rows) const;

  // Shows those fields of the register `whole` that apply to `port`.
  void Explain(Bits whole, std::span<const Field> fields, Ports port = kEveryPort) const;

 private:
  const Invocation& call_;
  ByteSpan bytes_;
};

}  // namespace shell::debug1::pci
