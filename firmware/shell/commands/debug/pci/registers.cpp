#include "shell/commands/debug/pci/registers.h"

#include <algorithm>

namespace shell::debug1::pci {

UINT64 Registers::operator[](Bits bits) const {
  UINT64 value = 0;
  if (Has(bits)) __builtin_memcpy(&value, &bytes_[bits.offset], bits.size);
  return (value & UINT64_MAX >> (63 - bits.high)) >> bits.low;
}

void Registers::Show(std::span<const Register> rows) const {
  for (const Register& row : rows) Show(row);
}

void Registers::Explain(Bits whole, std::span<const Field> fields, Ports port) const {
  for (const Field& field : fields) {
    if ((field.ports & port) == 0) continue;
    const size_t value = (*this)[whole.Only(field.bits.high, field.bits.low)];
    FormatArgument argument = value;
    if (!field.names.empty()) argument = field.names[std::min(value, field.names.size() - 1)];
    if (field.format.literal != nullptr) {
      ShellLibPrint(field.format.literal, argument);
    } else {
      Print(field.format.message, argument);
    }
  }
}

}  // namespace shell::debug1::pci
