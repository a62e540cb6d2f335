// Bytes as hexadecimal text, so that test tables stay short and their failures readable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Blanks are ignored. The vector has no spare room, so the sanitizer sees any read past its end.
inline std::vector<uint8_t> FromHex(std::string_view text) {
  std::string digits(text);
  std::erase(digits, ' ');
  std::vector<uint8_t> bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

// In upper case, without blanks.
inline std::string ToHex(std::span<const uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes) text += {kDigits[byte / 16], kDigits[byte % 16]};
  return text;
}
