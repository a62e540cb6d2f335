// Copies of text into buffers of a fixed size, such as the name fields of records. Each writes the text and a NUL, or
// refuses and leaves the buffer as it was:
//   EFI_INVALID_PARAMETER  no buffer, a size or count above the maximum, or a character that ASCII text cannot hold
//   EFI_BAD_BUFFER_SIZE    the buffer to append to holds no NUL
//   EFI_BUFFER_TOO_SMALL   the text and its NUL do not fit
//   EFI_ACCESS_DENIED      the text lies within the buffer
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"

inline constexpr size_t PcdMaximumUnicodeStringLength = 1'000'000;
inline constexpr size_t PcdMaximumAsciiStringLength = PcdMaximumUnicodeStringLength;

// The characters before the first NUL, at most max_size; 0 for a null pointer.
size_t StrLenLimited(const CHAR16* text, size_t max_size);
size_t AsciiStrLenLimited(const CHAR8* text, size_t max_size);

// The text in a field that need not hold a NUL.
inline TextView TextIn(std::span<const CHAR16> field) {
  return {field.data(), StrLenLimited(field.data(), field.size())};
}
inline AsciiView TextIn(std::span<const CHAR8> field) {
  return {field.data(), AsciiStrLenLimited(field.data(), field.size())};
}

Result<void> StrCopySafe(std::span<CHAR16> destination, TextView source);
Result<void> AsciiStrCopySafe(std::span<CHAR8> destination, AsciiView source);
Result<void> StrAppendSafe(std::span<CHAR16> destination, TextView source);
Result<void> AsciiStrAppendSafe(std::span<CHAR8> destination, AsciiView source);

// The same with at most `count` characters of the source.
Result<void> StrCopyCountSafe(std::span<CHAR16> destination, TextView source, size_t count);
Result<void> AsciiStrCopyCountSafe(std::span<CHAR8> destination, AsciiView source, size_t count);
Result<void> StrAppendCountSafe(std::span<CHAR16> destination, TextView source, size_t count);

// Characters up to 0xFF keep their value; there is no code page.
Result<void> StrCopyToAsciiSafe(TextView source, std::span<CHAR8> destination);
Result<void> AsciiStrCopyToStrSafe(AsciiView source, std::span<CHAR16> destination);
