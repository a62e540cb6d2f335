// How the value of an SMBIOS field becomes text: a decoder is a title and a table, and one routine reads them all.
#pragma once

#include <initializer_list>

#include "lib/shell/command.h"

namespace shell::debug1::smbios {

enum ShowLevel : UINT8 { SHOW_NONE, SHOW_OUTLINE, SHOW_NORMAL, SHOW_DETAIL, SHOW_ALL };

// Where the text goes, how much of it is wanted, and the version of the table that is being shown.
struct Printer {
  void Print(EFI_STRING_ID message, const auto&... arguments) const { call.Print(message, arguments...); }
  // Prints a title and, at the lower levels, the raw value. True if the decoded value is to follow.
  bool Begin(EFI_STRING_ID title, UINT32 value) const;

  const Invocation& call;
  ShowLevel level;
  UINT16 version;
};

constexpr UINT32 BitsOf(UINT32 value, UINT8 high, UINT8 low) { return (value & UINT32_MAX >> (31 - high)) >> low; }

// The text of a value, of a range of values, or of a bit.
struct ValueTextRow {
  constexpr ValueTextRow(UINT16 key, const CHAR8* text) : ValueTextRow(key, key, text) {}
  constexpr ValueTextRow(UINT16 key, UINT16 last, const CHAR8* text) : Key(key), Last(last), Text(text) {}

  UINT16 Key;
  UINT16 Last;
  const CHAR8* Text;
};
using ValueTexts = std::span<const ValueTextRow>;

// Null if no row has the value.
const CHAR8* LookupValueText(ValueTexts rows, UINT32 value);
void PrintValueText(ValueTexts rows, UINT32 value);

// Some bits of a value choose one of several messages. The last stands for the larger values too, and 0 for none.
struct Clause {
  static constexpr size_t kMostMessages = 10;

  constexpr Clause(UINT8 high, UINT8 low, std::initializer_list<EFI_STRING_ID> choices) : high(high), low(low) {
    for (const EFI_STRING_ID message : choices) messages[count++] = message;
  }

  UINT8 high;
  UINT8 low;
  UINT8 count = 0;
  EFI_STRING_ID messages[kMostMessages] = {};
};
constexpr Clause Label(EFI_STRING_ID message) { return {0, 0, {message}}; }
constexpr Clause IfSet(UINT8 bit, EFI_STRING_ID set, EFI_STRING_ID clear = 0) { return {bit, bit, {clear, set}}; }

void PrintClauses(const Printer& out, std::span<const Clause> clauses, UINT32 value);

// Has one of `values`, `bits`, `clauses` and `explain`.
struct Decoder {
  void operator()(const Printer& out, UINT32 field) const;

  EFI_STRING_ID title;
  ValueTexts values = {};
  ValueTexts bits = {};
  std::span<const Clause> clauses = {};
  void (*explain)(const Printer& out, UINT32 value) = nullptr;
  // The part of the field that it decodes.
  UINT8 high = 31;
  UINT8 low = 0;
};

}  // namespace shell::debug1::smbios
