// The values of questions and of their options, and the answers that are made of them.
#pragma once

#include "formview/look/records.h"

namespace formview {

// The value of a number or a boolean, read at the width of its type.
UINT64 NumberOf(const DisplayHiiValue& value);
// The low `width` bytes of a number, taken as signed.
INT64 SignExtended(UINT64 number, size_t width);
// 0 for a type that is neither a number nor a boolean.
size_t NumberWidth(UINT8 type);

// What the value's buffer holds.
ByteSpan BufferOf(const DisplayHiiValue& value);

// Less than, equal to or greater than 0. Strings are looked up under `handle`. EFI_UNSUPPORTED for unlike kinds.
Result<INTN> CompareDisplayValues(const DisplayHiiValue& first, const DisplayHiiValue& second, EFI_HII_HANDLE handle);

// The buffer of such a value lies in the option's opcode.
DisplayHiiValue ValueOf(const DisplayQuestionOption& option);
Result<String> TextOf(const DisplayQuestionOption& option, EFI_HII_HANDLE handle);

using Options = Vector<const DisplayQuestionOption*>;

Result<Options> OptionsOf(const DisplayStatement& question);
// Null if there is none.
const DisplayQuestionOption* FindOptionByValue(const DisplayStatement& question, const DisplayHiiValue& value,
                                               EFI_HII_HANDLE handle);

// An ordered list, which must have options, as its value arranges them.
struct Ordering {
  // Options that the value leaves out follow, as far as it has room.
  Options options;
  bool has_unknown_value = false;
  bool lacks_option = false;
};
Result<Ordering> ReorderOptionsByValue(const DisplayStatement& list);

// Answers. Their buffers are pool memory, for the browser to free.
Result<DisplayHiiValue> AnswerWithOption(const DisplayQuestionOption& option);
Result<DisplayHiiValue> AnswerWithOrder(const DisplayStatement& list, const Options& order);
// The bytes, cut or padded with zeros to the size of `present`.
Result<DisplayHiiValue> AnswerWithBytes(const DisplayHiiValue& present, ByteSpan bytes);

}  // namespace formview
