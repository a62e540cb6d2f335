// Between the firmware's UCS-2 and the host's UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace board {

// UCS-2 has neither surrogates nor anything beyond 16 bits.
constexpr bool IsUcs2(char32_t character) { return character < 0xD800 || (character > 0xDFFF && character <= 0xFFFF); }

struct Utf8Character {
  char16_t character;
  size_t length;
};

// The first character of `bytes`. Empty if it is malformed, cut short or not UCS-2.
std::optional<Utf8Character> DecodeUtf8(std::string_view bytes);
std::optional<std::u16string> FromUtf8(std::string_view bytes);

void AppendUtf8(std::string& bytes, char16_t character);
std::string ToUtf8(std::u16string_view text);

}  // namespace board
