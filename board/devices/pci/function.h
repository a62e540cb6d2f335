// The configuration space of PCI functions, and the text in which `lspci -xxxx` writes it.
#pragma once

#include <array>
#include <compare>
#include <map>
#include <optional>
#include <string_view>

#include "uefi/base.h"

namespace board {

struct PciLocation {
  UINT16 segment;
  UINT8 bus;
  UINT8 device;
  UINT8 function;

  auto operator<=>(const PciLocation&) const = default;
};

class PciFunction {
 public:
  static constexpr size_t kSpaceSize = 0x1000;
  static constexpr size_t kMostBars = 6;
  using Space = std::array<UINT8, kSpaceSize>;
  // A power of two, or 0 where it is not known: such a BAR gets a small size that its address allows.
  using BarSizes = std::array<UINT64, kMostBars>;

  PciFunction(const Space& space, const BarSizes& sizes);

  UINT8 Read(size_t offset) const { return space_[offset]; }
  // Changes only the bits that software may change, which is how a BAR tells its size.
  void Write(size_t offset, UINT8 value);

 private:
  void AllowWrites(size_t offset, size_t size, UINT64 bits);
  void AllowBarWrites(size_t count, const BarSizes& sizes);

  Space space_;
  Space writable_{};
};

using PciFunctions = std::map<PciLocation, PciFunction>;

// Bytes that the text leaves out are zero, and the "Region" lines of `lspci -vv` give the sizes of BARs. None for a
// text with no function, or with a damaged row of bytes.
std::optional<PciFunctions> ParsePciDump(std::string_view text);

// The board's own functions, as such a text.
std::string_view BuiltInPciDump();

}  // namespace board
