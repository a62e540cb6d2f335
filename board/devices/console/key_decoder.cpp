/*
 * Decodes the key at the front of a byte string and keeps no state between calls. DecodeKey sends
 * what starts with ESC to DecodeEscape and the rest through UTF-8. Length 0 asks the caller for
 * more bytes, while a length without a key tells it to drop that many. Once `complete` is set,
 * input that isn't empty uses up at least one byte, so a caller's loop gets on.
 */
#include "board/devices/console/key_decoder.h"

#include <algorithm>
#include <charconv>

#include "board/core/unicode.h"

namespace board {
namespace {

constexpr char kEscape = '\x1b';
constexpr char16_t kDelete = 0x7F;
constexpr size_t kIntroducerLength = 2;  // ESC [ or ESC O
constexpr size_t kLongestUtf8 = 4;

// A key's sequence ends in a letter of its own, or in '~' after a number.
struct SpecialKey {
  char final;
  unsigned number;
  UINT16 scan_code;
};

// Terminals differ, so a key can have several entries: Home is ESC [ H, ESC [ 1 ~ or ESC [ 7 ~.
// The number counts only with '~'.
constexpr SpecialKey kSpecialKeys[] = {
    {'A', 0, SCAN_UP},   {'B', 0, SCAN_DOWN},    {'C', 0, SCAN_RIGHT},     {'D', 0, SCAN_LEFT}, {'H', 0, SCAN_HOME},
    {'F', 0, SCAN_END},  {'P', 0, SCAN_F1},      {'Q', 0, SCAN_F2},        {'R', 0, SCAN_F3},   {'S', 0, SCAN_F4},
    {'~', 1, SCAN_HOME}, {'~', 2, SCAN_INSERT},  {'~', 3, SCAN_DELETE},    {'~', 4, SCAN_END},  {'~', 7, SCAN_HOME},
    {'~', 8, SCAN_END},  {'~', 5, SCAN_PAGE_UP}, {'~', 6, SCAN_PAGE_DOWN}, {'~', 11, SCAN_F1},  {'~', 12, SCAN_F2},
    {'~', 13, SCAN_F3},  {'~', 14, SCAN_F4},     {'~', 15, SCAN_F5},       {'~', 17, SCAN_F6},  {'~', 18, SCAN_F7},
    {'~', 19, SCAN_F8},  {'~', 20, SCAN_F9},     {'~', 21, SCAN_F10},      {'~', 23, SCAN_F11}, {'~', 24, SCAN_F12},
};

constexpr EFI_KEY_DATA Stroke(UINT16 scan_code, CHAR16 character, UINT32 shift_state = 0) {
  return {{scan_code, character}, {EFI_SHIFT_STATE_VALID | shift_state, 0}};
}

EFI_KEY_DATA CharacterStroke(char16_t character, UINT32 shift_state = 0) {
  switch (character) {
    case CHAR_LINEFEED:
    case CHAR_CARRIAGE_RETURN: return Stroke(SCAN_NULL, CHAR_CARRIAGE_RETURN, shift_state);
    case CHAR_BACKSPACE:
    case kDelete: return Stroke(SCAN_NULL, CHAR_BACKSPACE, shift_state);
    case kEscape: return Stroke(SCAN_ESC, CHAR_NULL, shift_state);
    default:
      // Enter, Backspace and Esc were handled above and Tab is excepted, so what remains below the
      // space was typed with Ctrl: byte 3 gives character 3 with the left Ctrl.
      if (character < u' ' && character != CHAR_TAB) shift_state |= EFI_LEFT_CONTROL_PRESSED;
      return Stroke(SCAN_NULL, character, shift_state);
  }
}

// A sequence's second parameter is one more than a set of these modifiers.
UINT32 ShiftState(unsigned parameter) {
  constexpr UINT32 kModifiers[] = {EFI_LEFT_SHIFT_PRESSED, EFI_LEFT_ALT_PRESSED, EFI_LEFT_CONTROL_PRESSED,
                                   EFI_LEFT_LOGO_PRESSED};
  UINT32 state = 0;
  // The modifiers stand in the order of their bits. Parameter 5 gives 4, binary 100, which is Ctrl
  // alone. A parameter of 0 counts as 1, since subtracting from 0 would wrap and set every
  // modifier.
  for (unsigned bits = std::max(parameter, 1U) - 1; const UINT32 modifier : kModifiers) {
    if ((bits & 1) != 0) state |= modifier;
    bits >>= 1;
  }
  return state;
}

unsigned LeadingNumber(std::string_view text) {
  unsigned number = 0;
  // Reads up to the first character that isn't a digit, so "1;5" gives 1. With no digits, or a
  // number too large for unsigned, the result stays 0.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::optional<EFI_KEY_DATA> SequenceStroke(std::string_view parameters, char final) {
  const unsigned number = LeadingNumber(parameters);
  const size_t separator = parameters.find(';');
  const UINT32 shift_state =
      separator == std::string_view::npos ? 0 : ShiftState(LeadingNumber(parameters.substr(separator + 1)));
  // Newer terminals can send any character with its modifiers.
  if (final == 'u' && number != 0 && IsUcs2(number)) return CharacterStroke(static_cast<char16_t>(number), shift_state);
  for (const SpecialKey& key : kSpecialKeys) {
    // With a letter the number is ignored, so ESC [ 1 ; 5 P is still F1, with Ctrl.
    if (key.final == final && (final != '~' || key.number == number)) {
      return Stroke(key.scan_code, CHAR_NULL, shift_state);
    }
  }
  return std::nullopt;
}

DecodedKey DecodeEscape(std::string_view bytes, bool complete) {
  // Uses the ESC alone, so the bytes after it are decoded afresh as keys of their own: ESC O k
  // becomes Esc, O and k.
  const DecodedKey escape_key{1, CharacterStroke(kEscape)};
  if (bytes.size() > 1 && bytes[1] != '[' && bytes[1] != 'O') return escape_key;
  // Finds the byte that ends the parameters. It is also npos when nothing follows the introducer,
  // so a lone ESC waits here as well.
  const size_t last = bytes.find_first_not_of("0123456789;", kIntroducerLength);
  if (last == std::string_view::npos) return complete ? escape_key : DecodedKey{};

  // The Linux console sends F1 to F5 as ESC [ [ and a letter.
  if (bytes.starts_with("\x1b[[")) {
    if (bytes.size() == last + 1) return complete ? escape_key : DecodedKey{};
    // `last` is the second bracket, so the letter comes one later: E gives 4, which is F5.
    const int function = bytes[last + 1] - 'A';
    if (function < 0 || function > SCAN_F5 - SCAN_F1) return escape_key;
    return {last + 2, Stroke(static_cast<UINT16>(SCAN_F1 + function), CHAR_NULL)};
  }

  const auto key = SequenceStroke(bytes.substr(kIntroducerLength, last - kIntroducerLength), bytes[last]);
  // An unknown sequence after ESC [ is swallowed whole, so ESC [ 200 ~ types no stray digits.
  // After ESC O, an unknown letter makes the ESC a key instead.
  const bool is_control_sequence = bytes[1] == '[' && bytes[last] >= '@' && bytes[last] <= '~';
  return key || is_control_sequence ? DecodedKey{last + 1, key} : escape_key;
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool complete) {
  if (bytes.empty()) return {};
  if (bytes.front() == kEscape) return DecodeEscape(bytes, complete);
  const std::optional<Utf8Character> decoded = DecodeUtf8(bytes);
  // The bytes may be malformed or just unfinished. Fewer than four wait for more unless `complete`
  // is set; otherwise one byte is dropped and decoding starts again at the next.
  if (!decoded) return {complete || bytes.size() >= kLongestUtf8 ? 1U : 0U, std::nullopt};
  if (decoded->character == CHAR_NULL) return {1, std::nullopt};
  return {decoded->length, CharacterStroke(decoded->character)};
}

}  // namespace board
