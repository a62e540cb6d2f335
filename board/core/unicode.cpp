/*
 * Converts between UTF-8 and 16-bit characters with one table of the one-, two- and three-byte
 * forms. Decoding is strict and FromUtf8 gives up at the first bad character, while encoding walks
 * the same table and has no failure result.
 */
#include "board/core/unicode.h"

namespace board {
namespace {

constexpr unsigned kTrailMark = 0x80;
constexpr unsigned kTrailBits = 6;
constexpr unsigned kTrailMask = (1U << kTrailBits) - 1;

struct Encoding {
  size_t length;
  unsigned lead_mark;
  unsigned lead_mask;  // The bits of the first byte that carry the character.
  unsigned first;
  unsigned last;
};

// Must stay sorted by length and range: DecodeUtf8 stops at the first form longer than its input,
// and AppendUtf8 takes the first form that reaches far enough. The last row ends at 0xFFFF, so
// that search finds a form for any char16_t.
constexpr Encoding kEncodings[] = {
    {1, 0x00, 0x7F, 0x0000, 0x007F},
    {2, 0xC0, 0x1F, 0x0080, 0x07FF},
    {3, 0xE0, 0x0F, 0x0800, 0xFFFF},
};

}  // namespace

std::optional<Utf8Character> DecodeUtf8(std::string_view bytes) {
  for (const Encoding& encoding : kEncodings) {
    if (bytes.size() < encoding.length) break;
    const unsigned lead = static_cast<unsigned char>(bytes.front());
    if ((lead & ~encoding.lead_mask) != encoding.lead_mark) continue;
    unsigned character = lead & encoding.lead_mask;
    for (const char byte : bytes.substr(1, encoding.length - 1)) {
      const unsigned trail = static_cast<unsigned char>(byte);
      if ((trail & ~kTrailMask) != kTrailMark) return std::nullopt;
      // For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
      character = character << kTrailBits | (trail & kTrailMask);
    }
    // Refuses a character in a longer form than it needs: C0 80 decodes to 0, below the 0x80 where
    // two bytes begin.
    if (character < encoding.first || !IsUcs2(character)) break;
    return Utf8Character{static_cast<char16_t>(character), encoding.length};
  }
  return std::nullopt;
}

std::optional<std::u16string> FromUtf8(std::string_view bytes) {
  std::u16string text;
  while (!bytes.empty()) {
    const std::optional<Utf8Character> next = DecodeUtf8(bytes);
    if (!next) return std::nullopt;
    text += next->character;
    bytes.remove_prefix(next->length);
  }
  return text;
}

void AppendUtf8(std::string& bytes, char16_t character) {
  const unsigned code = character;
  if (code <= kEncodings[0].last) {
    bytes += static_cast<char>(code);
    return;
  }
  const Encoding* encoding = kEncodings;
  while (code > encoding->last) ++encoding;
  size_t shift = (encoding->length - 1) * kTrailBits;
  bytes += static_cast<char>(encoding->lead_mark | code >> shift);
  while (shift != 0) {
    shift -= kTrailBits;
    bytes += static_cast<char>(kTrailMark | (code >> shift & kTrailMask));
  }
}

std::string ToUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t character : text) AppendUtf8(bytes, character);
  return bytes;
}

}  // namespace board
