/*
 * Turns the text of a PCI dump into functions whose configuration bytes can be read and, bit by
 * bit, written. ParsePciDump gathers bytes and BAR sizes for each location and builds the
 * PciFunction objects only when the text has ended, because the constructor derives the writable
 * bits from the complete header. From then on that mask stays fixed, and Write merges new values
 * through it.
 */
#include "board/devices/pci/function.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "uefi/pci.h"

namespace board {
namespace {

constexpr UINT16 kCommandBits = 0x07FF;
constexpr UINT64 kAllBits = ~UINT64{0};
constexpr UINT64 kUsualIoSize = 0x20;
constexpr UINT64 kUsualMemorySize = 0x1000;

struct DumpedFunction {
  PciFunction::Space space{};
  PciFunction::BarSizes sizes{};
};

// "0000:00:1f.2 SATA controller", with or without the segment.
std::optional<PciLocation> ParseLocation(const std::string& line) {
  PciLocation at{};
  if (std::sscanf(line.c_str(), "%4hx:%2hhx:%2hhx.%1hhx", &at.segment, &at.bus, &at.device, &at.function) != 4) {
    // The failed first scan may have left its mark: for "02:1f.2" it put 2 into the segment and 1f
    // into the bus. The second scan sets the bus again, but not the segment.
    at.segment = 0;
    if (std::sscanf(line.c_str(), "%2hhx:%2hhx.%1hhx", &at.bus, &at.device, &at.function) != 3) return std::nullopt;
  }
  if (at.device > PCI_MAX_DEVICE || at.function > PCI_MAX_FUNC) return std::nullopt;
  return at;
}

// "100: 01 00 02 14"
bool ParseRow(const std::string& line, PciFunction::Space& space) {
  std::istringstream words(line);
  size_t offset = 0;
  if (!(words >> std::hex >> offset) || words.get() != ':') return false;
  for (unsigned byte = 0; !words.eof() && !(words >> std::ws).eof(); ++offset) {
    // The stream is still in hexadecimal. "1g" fails at the g, and "fff: 01 02" fails at its
    // second byte, which would land at 0x1000.
    if (!(words >> byte) || byte > UINT8_MAX || offset >= space.size()) return false;
    space[offset] = static_cast<UINT8>(byte);
  }
  return true;
}

// "\tRegion 0: Memory at febc0000 [size=128K]"
void ParseRegion(const std::string& line, PciFunction::BarSizes& sizes) {
  constexpr std::string_view kUnits = "]KMGT";
  unsigned bar = 0;
  unsigned count = 0;
  char unit = 0;
  const size_t size_at = line.find("[size=");
  if (size_at == std::string::npos || std::sscanf(line.c_str(), " Region %1u", &bar) != 1) return;
  if (std::sscanf(line.c_str() + size_at, "[size=%4u%c", &count, &unit) != 2 || !kUnits.contains(unit)) return;
  // The position of the unit counts factors of 1024: "128K" is 128 << 10, and "]" stands at 0 for
  // plain bytes. A count that is no power of two leaves the size unknown.
  if (bar < sizes.size() && std::has_single_bit(count)) sizes[bar] = UINT64{count} << 10 * kUnits.find(unit);
}

}  // namespace

PciFunction::PciFunction(const Space& space, const BarSizes& sizes) : space_(space) {
  std::fill(writable_.begin() + PCI_HEADER_SIZE, writable_.end(), UINT8_MAX);
  AllowWrites(PCI_COMMAND_OFFSET, sizeof(UINT16), kCommandBits);
  // Two bytes wide, so it takes in the latency timer that follows the cache line size.
  AllowWrites(PCI_CACHELINE_SIZE_OFFSET, sizeof(UINT16), kAllBits);
  AllowWrites(PCI_INT_LINE_OFFSET, sizeof(UINT8), kAllBits);
  const UINT8 layout = space_[PCI_HEADER_TYPE_OFFSET] & HEADER_LAYOUT_CODE;
  if (layout == HEADER_TYPE_DEVICE) {
    AllowBarWrites(PCI_MAX_BAR, sizes);
  } else {
    // A bridge has two BARs and other layouts are given one; what follows them in the header is
    // not a BAR.
    AllowBarWrites(layout == HEADER_TYPE_PCI_TO_PCI_BRIDGE ? PCI_BRIDGE_MAX_BAR : 1, sizes);
    AllowWrites(PCI_BRIDGE_PRIMARY_BUS_REGISTER_OFFSET, sizeof(UINT32), kAllBits);
    AllowWrites(PCI_BRIDGE_CONTROL_REGISTER_OFFSET, sizeof(UINT16), kAllBits);
  }
}

void PciFunction::Write(size_t offset, UINT8 value) {
  // With 0x01 stored and a mask of 0xC0, writing 0xFF gives 0xC1.
  space_[offset] = static_cast<UINT8>((space_[offset] & ~writable_[offset]) | (value & writable_[offset]));
}

void PciFunction::AllowWrites(size_t offset, size_t size, UINT64 bits) { std::memcpy(&writable_[offset], &bits, size); }

void PciFunction::AllowBarWrites(size_t count, const BarSizes& sizes) {
  for (size_t index = 0; index < count; ++index) {
    const size_t offset = PCI_BASE_ADDRESSREG_OFFSET + index * sizeof(UINT32);
    const bool is_io = (space_[offset] & PCI_BAR_IO) != 0;
    // A 64-bit BAR takes two slots, so in the last slot it is handled as a 32-bit one.
    const bool is_wide = (space_[offset] & PCI_BAR_KIND_MASK) == PCI_BAR_MEMORY_64 && index + 1 < count;
    const size_t width = is_wide ? sizeof(UINT64) : sizeof(UINT32);
    UINT64 value = 0;
    std::memcpy(&value, &space_[offset], width);
    // An absent BAR stays read-only and reads as 0 even after ones are written.
    if (value == 0 && sizes[index] == 0) continue;

    const UINT64 address_bits = ~UINT64{is_io ? PCI_BAR_IO_FLAGS : PCI_BAR_MEMORY_FLAGS};
    const UINT64 usual = (value & address_bits) | (is_io ? kUsualIoSize : kUsualMemorySize);
    // The lowest set bit is the smaller of the address's alignment and the usual size. Memory at
    // 0xFEBC0000 gets 0x1000, and IO at 0xC010 gets 0x10 and not 0x20.
    const UINT64 size = sizes[index] != 0 ? sizes[index] : UINT64{1} << std::countr_zero(usual);
    AllowWrites(offset, width, ~(size - 1) & address_bits);
    if (is_wide) ++index;
  }
}

std::optional<PciFunctions> ParsePciDump(std::string_view text) {
  std::map<PciLocation, DumpedFunction> dumped;
  DumpedFunction* current = nullptr;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) != 0) {
      if (current != nullptr) ParseRegion(line, current->sizes);
    } else if (const std::optional<PciLocation> location = ParseLocation(line)) {
      // The pointer stays good while more functions are added, as a map does not move its
      // elements.
      current = &dumped[*location];
    } else if (current == nullptr || !ParseRow(line, current->space)) {
      return std::nullopt;
    }
  }
  if (dumped.empty()) return std::nullopt;
  PciFunctions functions;
  for (const auto& [location, function] : dumped) functions.try_emplace(location, function.space, function.sizes);
  return functions;
}

}  // namespace board
