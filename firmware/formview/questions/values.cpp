/*
 * Reads, compares and builds question values. NumberWidth divides the types into numbers, which
 * are handled as 64 bits, and the rest, for which it gives 0. Options are found by comparing
 * values, and ordered lists are matched element by element on top of that. The AnswerWith
 * functions go the other way and turn options back into a value, in a new buffer where one is
 * needed.
 */
#include "formview/questions/values.h"

#include <algorithm>
#include <climits>

#include "formview/look/texts.h"
#include "lib/hii/forms.h"

namespace formview {
namespace {

// For the kinds of value that are compared byte by byte.
Result<ByteSpan> BytesToCompare(const DisplayHiiValue& value) {
  switch (value.Type) {
    case EFI_IFR_TYPE_TIME: return BytesOf(value.Value.time);
    case EFI_IFR_TYPE_DATE: return BytesOf(value.Value.date);
    case EFI_IFR_TYPE_REF: return BytesOf(value.Value.ref);
    case EFI_IFR_TYPE_BUFFER: return BufferOf(value);
    // Numbers and strings end up here only when compared with another kind of value.
    default: return Error(EFI_UNSUPPORTED);
  }
}

Result<INTN> CompareStrings(EFI_STRING_ID first, EFI_STRING_ID second, EFI_HII_HANDLE handle) {
  // An ID of 0 names no string, so there is nothing to compare.
  if (first == 0 || second == 0) return Error(EFI_INVALID_PARAMETER);
  // Equal IDs need no lookup.
  if (first == second) return 0;
  const String first_text = TRY(HiiStringGet(handle, first));
  const String second_text = TRY(HiiStringGet(handle, second));
  return first_text.View().compare(second_text);
}

// An ordered list's value: an array of numbers of its first option's type, which a 0 may end early.
struct ListShape {
  // The list must have at least one option. The width is derived from the type, so type has to
  // stay declared before it.
  explicit ListShape(const DisplayStatement& list)
      : type(ReadOpcode<EFI_IFR_ONE_OF_OPTION>(RecordsOf<DisplayQuestionOption>(list.Options).First()->OpCode->Header)
                 .Type),
        width(NumberWidth(type)) {
    const size_t containers = OpcodeOf<EFI_IFR_ORDERED_LIST>(list).MaxContainers;
    // Ten bytes of two-byte numbers hold 5 elements, even if MaxContainers is 8. A type that is no
    // number keeps capacity 0, which also avoids a division by zero.
    if (width != 0) capacity = std::min(containers, BufferOf(list.QuestionValue).size() / width);
  }

  UINT8 type;
  size_t width;
  size_t capacity = 0;
};

DisplayHiiValue GetArrayElement(ByteSpan array, const ListShape& shape, size_t index) {
  DisplayHiiValue element = {.Type = shape.type};
  // The index must be below the capacity.
  MemCopy(&element.Value, &array[index * shape.width], shape.width);
  return element;
}

}  // namespace

size_t NumberWidth(UINT8 type) { return type <= EFI_IFR_TYPE_BOOLEAN ? ifr::ValueWidth(type) : 0; }

UINT64 NumberOf(const DisplayHiiValue& value) {
  UINT64 number = 0;
  // Copies just the bytes that the type uses, into a number that starts as zero. For a type that
  // is no number nothing is copied and the result is 0.
  MemCopy(&number, &value.Value, NumberWidth(value.Type));
  return number;
}

INT64 SignExtended(UINT64 number, size_t width) {
  // A width of 0 would mean a shift by all 64 bits, which is undefined.
  if (width == 0) return 0;
  const size_t unused_bits = (sizeof number - width) * CHAR_BIT;
  // For 0xFE with width 1, shifting up by 56 brings the sign bit to the top, and shifting back
  // down repeats it, which gives -2.
  return static_cast<INT64>(number << unused_bits) >> unused_bits;
}

ByteSpan BufferOf(const DisplayHiiValue& value) {
  return value.Buffer != nullptr ? BytesAt(value.Buffer, value.BufferBytes) : ByteSpan();
}

Result<INTN> CompareDisplayValues(const DisplayHiiValue& first, const DisplayHiiValue& second, EFI_HII_HANDLE handle) {
  if (first.Type == EFI_IFR_TYPE_STRING && second.Type == EFI_IFR_TYPE_STRING) {
    return CompareStrings(first.Value.string, second.Value.string, handle);
  }
  // The widths may differ: a one-byte 5 equals an eight-byte 5.
  if (NumberWidth(first.Type) != 0 && NumberWidth(second.Type) != 0) {
    return static_cast<INTN>(NumberOf(first) - NumberOf(second));
  }
  const ByteSpan first_bytes = TRY(BytesToCompare(first));
  const ByteSpan second_bytes = TRY(BytesToCompare(second));
  const size_t shared = std::min(first_bytes.size(), second_bytes.size());
  // An empty span may have no data pointer, so it isn't passed on.
  const INTN order = shared != 0 ? MemCompare(first_bytes.data(), second_bytes.data(), shared) : 0;
  // If one value is the beginning of the other, the shorter one comes first.
  return order != 0 ? order : std::ssize(first_bytes) - std::ssize(second_bytes);
}

DisplayHiiValue ValueOf(const DisplayQuestionOption& option) {
  constexpr size_t kValueOffset = offsetof(EFI_IFR_ONE_OF_OPTION, Value);
  const auto opcode = ReadOpcode<EFI_IFR_ONE_OF_OPTION>(option.OpCode->Header);
  DisplayHiiValue value = {.Type = opcode.Type, .Value = opcode.Value};
  if (opcode.Type == EFI_IFR_TYPE_BUFFER && opcode.Header.Length > kValueOffset) {
    // Points into the opcode itself, so the value owns nothing and is good only as long as the
    // option. Value starts at byte 6, so an opcode of length 10 carries 4 bytes.
    value.Buffer = reinterpret_cast<UINT8*>(option.OpCode) + kValueOffset;
    value.BufferBytes = static_cast<UINT16>(opcode.Header.Length - kValueOffset);
  }
  return value;
}

Result<String> TextOf(const DisplayQuestionOption& option, EFI_HII_HANDLE handle) {
  return FetchHiiString(ReadOpcode<EFI_IFR_ONE_OF_OPTION>(option.OpCode->Header).Option, handle);
}

Result<Options> OptionsOf(const DisplayStatement& question) {
  Options options;
  // Keeps pointers to the question's own records, which must outlive the result.
  for (const auto& option : RecordsOf<DisplayQuestionOption>(question.Options)) TRY(options.Append(&option));
  return options;
}

const DisplayQuestionOption* FindOptionByValue(const DisplayStatement& question, const DisplayHiiValue& value,
                                               EFI_HII_HANDLE handle) {
  for (const auto& option : RecordsOf<DisplayQuestionOption>(question.Options)) {
    // A comparison that fails counts as a difference, so the search goes on. Of several options
    // with the same value, the first is found.
    if (CompareDisplayValues(value, ValueOf(option), handle).ValueOr(1) == 0) return &option;
  }
  return nullptr;
}

Result<Ordering> ReorderOptionsByValue(const DisplayStatement& list) {
  const ListShape shape(list);
  Ordering ordering;
  // With options 1, 2, 3 and the one-byte array 3, 9, 1, 0, this loop collects 3 and 1 and marks
  // the 9 as unknown. The loop after it adds the missing 2, so the order is 3, 1, 2 and both flags
  // are set.
  for (size_t index = 0; index < shape.capacity; ++index) {
    const DisplayHiiValue element = GetArrayElement(BufferOf(list.QuestionValue), shape, index);
    if (NumberOf(element) == 0) break;
    // Elements are numbers, so no string is looked up and no handle is needed.
    if (const DisplayQuestionOption* option = FindOptionByValue(list, element, nullptr)) {
      TRY(ordering.options.Append(option));
    } else {
      ordering.has_unknown_value = true;
    }
  }
  for (const auto& option : RecordsOf<DisplayQuestionOption>(list.Options)) {
    // The array can't hold a 0, and holds a value that two options share as the first of them.
    const DisplayHiiValue value = ValueOf(option);
    if (NumberOf(value) == 0 || ordering.options.Contains(FindOptionByValue(list, value, nullptr))) continue;
    // Checked before the flag is set: a list with more options than its array has room for is
    // complete once the array is full.
    if (ordering.options.size() == shape.capacity) break;
    TRY(ordering.options.Append(&option));
    ordering.lacks_option = true;
  }
  return ordering;
}

Result<DisplayHiiValue> AnswerWithOption(const DisplayQuestionOption& option) {
  const DisplayHiiValue value = ValueOf(option);
  // The buffer of an option lies within its opcode, so the answer gets a copy of its own.
  if (value.Buffer != nullptr) return AnswerWithBytes(value, BufferOf(value));
  return value;
}

Result<DisplayHiiValue> AnswerWithOrder(const DisplayStatement& list, const Options& order) {
  const ListShape shape(list);
  Bytes array;
  for (const DisplayQuestionOption* option : order) {
    const UINT64 number = NumberOf(ValueOf(*option));
    // A 0 would end the list early when it is read back, so it is left out. Options beyond the
    // capacity are dropped.
    if (number != 0 && array.size() < shape.capacity * shape.width) TRY(array.AppendAll(BytesAt(&number, shape.width)));
  }
  return AnswerWithBytes(list.QuestionValue, array);
}

Result<DisplayHiiValue> AnswerWithBytes(const DisplayHiiValue& present, ByteSpan bytes) {
  // A text may fill the buffer, so there is a terminator beyond it.
  Bytes buffer = TRY(Bytes::WithSize(present.BufferBytes + sizeof(CHAR16)));
  // Bytes beyond the size of the present value are cut off.
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), present.BufferBytes), buffer.begin());
  // The buffer passes to the caller, who has to free it. Its reported size leaves out the
  // terminator: 20 bytes of 22.
  return DisplayHiiValue{.Type = present.Type, .Buffer = buffer.Release(), .BufferBytes = present.BufferBytes};
}

}  // namespace formview
