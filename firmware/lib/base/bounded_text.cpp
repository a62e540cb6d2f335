#include "lib/base/bounded_text.h"

#include "lib/base/text.h"

namespace {

template <typename Char>
size_t LengthLimited(const Char* text, size_t max_size) {
  size_t length = 0;
  while (text != nullptr && length < max_size && text[length] != 0) ++length;
  return length;
}

bool InternalSafeStringIsOverlap(const void* first, size_t first_size, const void* second, size_t second_size) {
  const UINTN distance = reinterpret_cast<UINTN>(first) - reinterpret_cast<UINTN>(second);
  return distance < second_size || 0 - distance < first_size;
}

enum class Place { kStart, kBehindText };

template <typename To, typename From>
Result<void> Put(std::span<To> buffer, Place place, std::basic_string_view<From> text,
                 size_t count = PcdMaximumUnicodeStringLength) {
  if (buffer.empty() || buffer.size() > PcdMaximumUnicodeStringLength || count > PcdMaximumUnicodeStringLength) {
    return Error(EFI_INVALID_PARAMETER);
  }
  const size_t start = place == Place::kStart ? 0 : LengthLimited(buffer.data(), buffer.size());
  if (start == buffer.size()) return Error(EFI_BAD_BUFFER_SIZE);
  if (text.size() > count) text.remove_suffix(text.size() - count);
  if (text.size() >= buffer.size() - start) return Error(EFI_BUFFER_TOO_SMALL);
  if (InternalSafeStringIsOverlap(buffer.data(), buffer.size_bytes(), text.data(), text.size() * sizeof(From))) {
    return Error(EFI_ACCESS_DENIED);
  }
  if constexpr (sizeof(To) < sizeof(From)) {
    if (!FitsInBytes(text)) return Error(EFI_INVALID_PARAMETER);
  }
  To* next = buffer.data() + start;
  for (const From character : text) *next++ = static_cast<To>(CodeUnit(character));
  *next = 0;
  return {};
}

}  // namespace

size_t StrLenLimited(const CHAR16* text, size_t max_size) { return LengthLimited(text, max_size); }
size_t AsciiStrLenLimited(const CHAR8* text, size_t max_size) { return LengthLimited(text, max_size); }

Result<void> StrCopySafe(std::span<CHAR16> destination, TextView source) {
  return Put(destination, Place::kStart, source);
}

Result<void> AsciiStrCopySafe(std::span<CHAR8> destination, AsciiView source) {
  return Put(destination, Place::kStart, source);
}

Result<void> StrAppendSafe(std::span<CHAR16> destination, TextView source) {
  return Put(destination, Place::kBehindText, source);
}

Result<void> AsciiStrAppendSafe(std::span<CHAR8> destination, AsciiView source) {
  return Put(destination, Place::kBehindText, source);
}

Result<void> StrCopyCountSafe(std::span<CHAR16> destination, TextView source, size_t count) {
  return Put(destination, Place::kStart, source, count);
}

Result<void> AsciiStrCopyCountSafe(std::span<CHAR8> destination, AsciiView source, size_t count) {
  return Put(destination, Place::kStart, source, count);
}

Result<void> StrAppendCountSafe(std::span<CHAR16> destination, TextView source, size_t count) {
  return Put(destination, Place::kBehindText, source, count);
}

Result<void> StrCopyToAsciiSafe(TextView source, std::span<CHAR8> destination) {
  return Put(destination, Place::kStart, source);
}

Result<void> AsciiStrCopyToStrSafe(AsciiView source, std::span<CHAR16> destination) {
  return Put(destination, Place::kStart, source);
}
