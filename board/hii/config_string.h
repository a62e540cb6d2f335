// Configuration strings: "GUID=…&NAME=…&PATH=…" names a storage, and "&OFFSET=…&WIDTH=…&VALUE=…" gives bytes of it.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/status.h"

namespace board {

struct ConfigError {
  EFI_STATUS status;
  size_t position;  // of the '&' before the element at fault, or 0
};

template <typename T>
using ConfigResult = std::expected<T, ConfigError>;

// The values of a header's three elements, as hexadecimal text.
struct ConfigHeader {
  std::u16string_view guid;
  std::u16string_view name;
  std::u16string_view path;
  size_t length;  // of the whole header
};

// The header that `text` begins with.
std::optional<ConfigHeader> ParseConfigHeader(std::u16string_view text);

// Values as a header spells them, in lower case.
std::u16string ConfigHex(std::span<const UINT8> bytes);
std::u16string ConfigHex(std::u16string_view name);
bool SameHex(std::u16string_view a, std::u16string_view b);

// Cuts `text` before each further header, dropping the '&'.
std::vector<std::u16string_view> SplitAtHeaders(std::u16string_view text);

// Answers each OFFSET and WIDTH of `request` with a VALUE from `block`.
ConfigResult<std::u16string> BlockToConfig(std::u16string_view request, std::span<const UINT8> block);

// Stores the values of the first storage in `response` and returns the size of block that they need. If `block` is
// smaller than that, or on an error, it is left as it was.
ConfigResult<size_t> ConfigToBlock(std::u16string_view response, std::span<UINT8> block);

// The part of `response` whose header has the given values (an empty one matches any) and that is the alternative
// configuration `id`, or with no `id` the current one.
std::optional<std::u16string_view> FindAltConfig(std::u16string_view response, const ConfigHeader& wanted,
                                                 std::optional<UINT16> id);

}  // namespace board
