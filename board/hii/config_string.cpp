#include "board/hii/config_string.h"

#include <algorithm>
#include <limits>

namespace board {
namespace {

using Text = std::u16string_view;

constexpr Text kNextHeader = u"&GUID=";

std::optional<UINT8> DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

void AppendHex(std::u16string& text, UINT8 byte) {
  constexpr Text kDigits = u"0123456789abcdef";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xF];
}

// Takes `key` and its hexadecimal value, which may be empty, off the front of `rest`.
std::optional<Text> TakeElement(Text& rest, Text key) {
  if (!rest.starts_with(key)) return std::nullopt;
  const Text value = rest.substr(key.size(), rest.find(u'&', key.size()) - key.size());
  if (!std::ranges::all_of(value, [](char16_t c) { return DigitValue(c).has_value(); })) return std::nullopt;
  rest.remove_prefix(key.size() + value.size());
  return value;
}

// Numbers are held to 32 bits, so that no sum of two can wrap.
std::optional<size_t> TakeNumber(Text& rest, Text key) {
  const std::optional<Text> digits = TakeElement(rest, key);
  if (!digits || digits->empty()) return std::nullopt;
  size_t number = 0;
  for (const char16_t digit : *digits) {
    number = number * 16 + DigitValue(digit).value_or(0);
    if (number > std::numeric_limits<UINT32>::max()) return std::nullopt;
  }
  return number;
}

struct Range {
  size_t offset;
  size_t width;
};

std::optional<Range> TakeRange(Text& rest) {
  const std::optional<size_t> offset = TakeNumber(rest, u"&OFFSET=");
  const std::optional<size_t> width = TakeNumber(rest, u"&WIDTH=");
  if (!offset || !width) return std::nullopt;
  return Range{*offset, *width};
}

// A value is one number, so its last digits are the field's first byte.
void StoreValue(Text digits, std::span<UINT8> field) {
  const auto take_digit = [&digits]() -> UINT8 {
    if (digits.empty()) return 0;
    const char16_t digit = digits.back();
    digits.remove_suffix(1);
    return DigitValue(digit).value_or(0);
  };
  for (UINT8& byte : field) {
    const UINT8 low = take_digit();
    byte = static_cast<UINT8>(take_digit() << 4 | low);
  }
}

std::unexpected<ConfigError> Malformed(size_t position) {
  return std::unexpected(ConfigError{EFI_INVALID_PARAMETER, position});
}

}  // namespace

std::optional<ConfigHeader> ParseConfigHeader(Text text) {
  Text rest = text;
  const std::optional<Text> guid = TakeElement(rest, u"GUID=");
  const std::optional<Text> name = TakeElement(rest, u"&NAME=");
  const std::optional<Text> path = TakeElement(rest, u"&PATH=");
  if (!guid || !name || !path) return std::nullopt;
  return ConfigHeader{*guid, *name, *path, text.size() - rest.size()};
}

std::u16string ConfigHex(std::span<const UINT8> bytes) {
  std::u16string text;
  for (const UINT8 byte : bytes) AppendHex(text, byte);
  return text;
}

std::u16string ConfigHex(Text name) {
  std::u16string text;
  for (const char16_t c : name) {
    AppendHex(text, static_cast<UINT8>(c >> 8));
    AppendHex(text, static_cast<UINT8>(c));
  }
  return text;
}

bool SameHex(Text a, Text b) { return std::ranges::equal(a, b, {}, DigitValue, DigitValue); }

std::vector<Text> SplitAtHeaders(Text text) {
  std::vector<Text> parts;
  for (size_t next = 0; (next = text.find(kNextHeader)) != Text::npos; text.remove_prefix(next + 1)) {
    parts.push_back(text.substr(0, next));
  }
  parts.push_back(text);
  return parts;
}

ConfigResult<std::u16string> BlockToConfig(Text request, std::span<const UINT8> block) {
  const std::optional<ConfigHeader> header = ParseConfigHeader(request);
  if (!header) return Malformed(0);
  std::u16string response(request.substr(0, header->length));
  for (Text rest = request.substr(header->length); !rest.empty();) {
    const Text element = rest;
    const size_t position = request.size() - rest.size();
    const std::optional<Range> range = TakeRange(rest);
    if (!range) return Malformed(position);
    if (range->offset + range->width > block.size()) return std::unexpected(ConfigError{EFI_DEVICE_ERROR, position});
    response.append(element.substr(0, element.size() - rest.size())).append(u"&VALUE=");
    for (size_t i = range->width; i > 0; --i) AppendHex(response, block[range->offset + i - 1]);
  }
  return response;
}

ConfigResult<size_t> ConfigToBlock(Text response, std::span<UINT8> block) {
  const std::optional<ConfigHeader> header = ParseConfigHeader(response);
  if (!header) return Malformed(0);
  Text rest = response.substr(header->length);
  TakeElement(rest, u"&ALTCFG=");

  std::vector<std::pair<Range, Text>> values;
  size_t needed = 0;
  while (!rest.empty() && !rest.starts_with(kNextHeader)) {
    const size_t position = response.size() - rest.size();
    const std::optional<Range> range = TakeRange(rest);
    const std::optional<Text> digits = TakeElement(rest, u"&VALUE=");
    if (!range || !digits) return Malformed(position);
    values.emplace_back(*range, *digits);
    needed = std::max(needed, range->offset + range->width);
  }
  if (needed > block.size()) return needed;
  for (const auto& [range, digits] : values) StoreValue(digits, block.subspan(range.offset, range.width));
  return needed;
}

std::optional<Text> FindAltConfig(Text response, const ConfigHeader& wanted, std::optional<UINT16> id) {
  const auto matches = [](Text value, Text wanted_value) {
    return wanted_value.empty() || SameHex(value, wanted_value);
  };
  for (const Text part : SplitAtHeaders(response)) {
    const std::optional<ConfigHeader> header = ParseConfigHeader(part);
    if (!header) continue;
    Text rest = part.substr(header->length);
    if (matches(header->guid, wanted.guid) && matches(header->name, wanted.name) &&
        matches(header->path, wanted.path) && TakeNumber(rest, u"&ALTCFG=") == id) {
      return part;
    }
  }
  return std::nullopt;
}

}  // namespace board
