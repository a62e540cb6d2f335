// The format engine. Arguments carry their types, so a wrong width or a missing argument prints something wrong but
// never reads what it must not.
//
//   %d %u %x %X  32 bits, or 64 with l; hex is upper case and %X pads with zeros      %p  an address
//   %s %a        text, UCS-2 or ASCII      %c  a character      %g  a GUID      %t  a time      %r  a status
//
// A line feed in a format becomes CR LF.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/time.h"

// One argument, borrowed for the length of the call.
struct FormatArgument {
  enum class Kind : UINT8 { kNumber, kText, kAscii, kGuid, kTime };
  // The length of a text that runs to its terminator, which a precision may spare reading.
  static constexpr size_t kTerminated = SIZE_MAX;

  template <typename Number>
    requires(std::is_integral_v<Number> || std::is_enum_v<Number>)
  FormatArgument(Number value) : kind(Kind::kNumber), number(static_cast<UINT64>(value)) {}
  FormatArgument(const void* address) : FormatArgument(reinterpret_cast<uintptr_t>(address)) {}
  FormatArgument(const CHAR16* text) : kind(Kind::kText), pointer(text) {}
  FormatArgument(const CHAR8* text) : kind(Kind::kAscii), pointer(text) {}
  FormatArgument(TextView text) : kind(Kind::kText), pointer(text.empty() ? u"" : text.data()), length(text.size()) {}
  FormatArgument(AsciiView text) : kind(Kind::kAscii), pointer(text.empty() ? "" : text.data()), length(text.size()) {}
  FormatArgument(const String& text) : FormatArgument(text.View()) {}
  FormatArgument(const AsciiString& text) : FormatArgument(text.View()) {}
  FormatArgument(const EFI_GUID* guid) : kind(Kind::kGuid), pointer(guid) {}
  FormatArgument(const EFI_GUID& guid) : FormatArgument(&guid) {}
  FormatArgument(const EFI_TIME* time) : kind(Kind::kTime), pointer(time) {}
  FormatArgument(const EFI_TIME& time) : FormatArgument(&time) {}

  Kind kind;
  union {
    // Sign-extended.
    UINT64 number;
    const void* pointer;
  };
  size_t length = kTerminated;
};

using FormatArguments = std::span<const FormatArgument>;

// Packs the arguments of a variadic front end, for the length of the full expression:  ...V(format, PACK(arguments))
#define PACK(arguments) FormatArguments(std::initializer_list<FormatArgument>{FormatArgument(arguments)...})

// Takes formatted text, piece by piece.
class TextSink {
 public:
  virtual void Write(TextView text) = 0;

 protected:
  ~TextSink() = default;
};

// Both return the number of characters produced. They allocate nothing.
size_t FormatEngine(TextSink& sink, TextView format, FormatArguments arguments);
size_t FormatEngine(TextSink& sink, AsciiView format, FormatArguments arguments);

// Into a buffer, cut to fit and terminated. Both return the number of characters before the terminator.
size_t StrFormatV(std::span<CHAR16> buffer, TextView format, FormatArguments arguments);
size_t AsciiStrFormatV(std::span<CHAR8> buffer, AsciiView format, FormatArguments arguments);

size_t StrFormatLength(TextView format, FormatArguments arguments);

// Onto the end of a string, which stays as it was on failure and must not be among the arguments.
Result<void> StrAppendFormatV(String& text, TextView format, FormatArguments arguments);
Result<void> StrAppendFormatV(AsciiString& text, AsciiView format, FormatArguments arguments);

// Into a new string.
Result<String> FormatV(TextView format, FormatArguments arguments);
Result<AsciiString> FormatV(AsciiView format, FormatArguments arguments);

size_t StrFormat(std::span<CHAR16> buffer, TextView format, const auto&... arguments) {
  return StrFormatV(buffer, format, PACK(arguments));
}
size_t AsciiStrFormat(std::span<CHAR8> buffer, AsciiView format, const auto&... arguments) {
  return AsciiStrFormatV(buffer, format, PACK(arguments));
}
Result<void> StrAppendFormat(String& text, TextView format, const auto&... arguments) {
  return StrAppendFormatV(text, format, PACK(arguments));
}
Result<void> StrAppendFormat(AsciiString& text, AsciiView format, const auto&... arguments) {
  return StrAppendFormatV(text, format, PACK(arguments));
}
Result<String> Format(TextView format, const auto&... arguments) { return FormatV(format, PACK(arguments)); }
Result<AsciiString> Format(AsciiView format, const auto&... arguments) { return FormatV(format, PACK(arguments)); }
