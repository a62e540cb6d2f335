#include "shell/commands/debug/smbios/decoder.h"

#include <algorithm>

#include "shell/commands/debug/messages.h"

namespace shell::debug1::smbios {
namespace {

void PrintBitTexts(const Printer& out, ValueTexts rows, UINT32 bits) {
  UINT32 remaining = bits;
  for (const ValueTextRow& row : rows) {
    const UINT32 bit = UINT32{1} << row.Key;
    if ((remaining & bit) != 0) ShellLibPrint(u" %a | ", row.Text);
    remaining &= ~bit;
  }
  if (remaining == bits) out.Print(msg::kSmbiosNoInfo);
  if (remaining != 0) out.Print(msg::kSmbiosReservedBitsSet, remaining);
  ShellLibPrint(u"\n");
}

}  // namespace

bool Printer::Begin(EFI_STRING_ID title, UINT32 value) const {
  Print(title);
  if (level > SHOW_NONE && level <= SHOW_NORMAL) ShellLibPrint(u"0x%x\n", value);
  return level > SHOW_NORMAL;
}

const CHAR8* LookupValueText(ValueTexts rows, UINT32 value) {
  for (const ValueTextRow& row : rows) {
    if (row.Key <= value && value <= row.Last) return row.Text;
  }
  return nullptr;
}

void PrintValueText(ValueTexts rows, UINT32 value) {
  const CHAR8* text = LookupValueText(rows, value);
  ShellLibPrint(text != nullptr ? u" %a\n" : u"Undefined Value\n", text);
}

void PrintClauses(const Printer& out, std::span<const Clause> clauses, UINT32 value) {
  for (const Clause& clause : clauses) {
    const UINT32 choice = std::min<UINT32>(BitsOf(value, clause.high, clause.low), clause.count - 1);
    if (clause.messages[choice] != 0) out.Print(clause.messages[choice]);
  }
}

void Decoder::operator()(const Printer& out, UINT32 field) const {
  const UINT32 value = BitsOf(field, high, low);
  if (!out.Begin(title, value)) return;
  if (!values.empty()) PrintValueText(values, value);
  if (!bits.empty()) PrintBitTexts(out, bits, value);
  PrintClauses(out, clauses, value);
  if (explain != nullptr) explain(out, value);
}

}  // namespace shell::debug1::smbios
