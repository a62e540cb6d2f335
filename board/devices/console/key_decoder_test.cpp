/*
 * Runs the decoder over whole byte strings, as a reader of a terminal would, and compares the keys
 * as text. One test says that the input is complete, the other that more may come.
 */
#include "board/devices/console/key_decoder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace board {
namespace {

// Each key as "scan/character/modifiers ", and "..." for bytes that wait for more.
std::string Decode(std::string_view bytes, bool complete) {
  std::ostringstream keys;
  while (!bytes.empty()) {
    const auto [length, key] = DecodeKey(bytes, complete);
    // Nothing was used up, so going on would loop forever.
    if (length == 0) return keys.str() + "...";
    if (key) {
      // The exclusive or takes out the bit that is set in every stroke and leaves the modifiers in
      // hexadecimal: 8 is the left Ctrl, 22 the left Shift and Alt.
      keys << std::hex << key->Key.ScanCode << '/' << int{key->Key.UnicodeChar} << '/'
           << (key->KeyState.KeyShiftState ^ EFI_SHIFT_STATE_VALID) << ' ';
    }
    bytes.remove_prefix(length);
  }
  return keys.str();
}

TEST(KeyDecoder, Decodes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\r\n\t\x7f\b", "0/61/0 0/d/0 0/d/0 0/9/0 0/8/0 0/8/0 "},
      {"\x03\x13", "0/3/8 0/13/8 "},
      {"é€", "0/e9/0 0/20ac/0 "},
      {"\xff\xc0\x80😀\xed\xa0\x80z", "0/7a/0 "},
      {"\x1b[A\x1bOB\x1b[1~\x1b[F\x1b[6~", "1/0/0 2/0/0 5/0/0 6/0/0 a/0/0 "},
      {"\x1bOP\x1b[[E\x1b[17~\x1b[24~", "b/0/0 f/0/0 10/0/0 16/0/0 "},
      {"\x1b[1;5P\x1b[3;4~\x1b[115;5u\x1b[27u", "b/0/8 8/0/22 0/73/8 17/0/0 "},
      {"\x1b\x1b[Ax\x1bOk\x1b", "17/0/0 1/0/0 0/78/0 17/0/0 0/4f/0 0/6b/0 17/0/0 "},
      {"\x1b[200~\x1b[99999999999uz", "0/7a/0 "},
  };
  for (const auto& [bytes, keys] : cases) EXPECT_EQ(Decode(bytes, true), keys);
}

TEST(KeyDecoder, WaitsForTheRestOfAKey) {
  // Each of these could still become a key; the last is two of the three bytes of a euro sign.
  for (const char* start : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xe2\x82"}) {
    EXPECT_EQ(Decode(start, false), "...");
  }
}

}  // namespace
}  // namespace board
