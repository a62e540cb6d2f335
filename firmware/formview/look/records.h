// Reading the records that the browser hands over.
#pragma once

#include "lib/base/bytes.h"
#include "lib/base/list.h"
#include "lib/base/memory.h"
#include "uefi/form_display.h"

namespace formview {

// The statements, options or hot keys of a list, whose signatures have been checked.
template <typename Record>
ListView<&Record::Link> RecordsOf(const LIST_LINK& head) {
  const ListView<&Record::Link> records(head);
  for (const Record& record : records) ASSERT(record.Signature == Record::kSignature);
  return records;
}

inline ByteSpan OpcodeBytes(const EFI_IFR_OP_HEADER& opcode) { return BytesAt(&opcode, opcode.Length); }

// A copy of an opcode. Fields that lie beyond its length are zero.
template <typename Opcode>
Opcode ReadOpcode(const EFI_IFR_OP_HEADER& header) {
  Opcode opcode = {};
  MemCopy(&opcode, &header, header.Length < sizeof opcode ? header.Length : sizeof opcode);
  return opcode;
}

template <typename Opcode>
Opcode OpcodeOf(const DisplayStatement& statement) {
  return ReadOpcode<Opcode>(*statement.OpCode);
}

inline UINT8 KindOf(const DisplayStatement& statement) { return statement.OpCode->OpCode; }

inline bool IsDateOrTime(const DisplayStatement& statement) {
  return KindOf(statement) == EFI_IFR_DATE_OP || KindOf(statement) == EFI_IFR_TIME_OP;
}

inline bool IsModal(const DisplayFormData& form) { return (form.Attribute & DISPLAY_ATTR_MODAL) != 0; }

// What a numeric opcode says, with its numbers as they are stored: not extended by their sign.
struct NumericRange {
  size_t width;
  UINT8 display;  // an EFI_IFR_DISPLAY_
  UINT64 minimum = 0;
  UINT64 maximum = 0;
  UINT64 step = 0;
};

inline NumericRange RangeOf(const DisplayStatement& numeric) {
  const auto opcode = OpcodeOf<EFI_IFR_NUMERIC>(numeric);
  NumericRange range = {.width = size_t{1} << (opcode.Flags & EFI_IFR_NUMERIC_SIZE),
                        .display = static_cast<UINT8>(opcode.Flags & EFI_IFR_DISPLAY)};
  const UINT8* next = BytesOf(opcode.data).data();
  for (UINT64* number : {&range.minimum, &range.maximum, &range.step}) {
    MemCopy(number, next, range.width);
    next += range.width;
  }
  return range;
}

inline UINT64 GetNumericStep(const DisplayStatement& numeric) { return RangeOf(numeric).step; }

// Whether "+" and "-" change the statement's value.
inline bool IsAdjustable(const DisplayStatement& statement) {
  return IsDateOrTime(statement) || (KindOf(statement) == EFI_IFR_NUMERIC_OP && GetNumericStep(statement) != 0);
}

}  // namespace formview
