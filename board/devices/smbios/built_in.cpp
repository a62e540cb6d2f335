/*
 * Composes the SMBIOS description of the board in memory. DescribeMachine adds one structure after
 * another to a TableWriter, which numbers them, collects their strings and keeps the totals;
 * BuiltInSmbios then puts those totals into a 32-bit and a 64-bit entry point and hands over the
 * bytes together with the event log. Handles follow the order of the calls, so a structure has to
 * be added before another can refer to it.
 */
#include <algorithm>

#include "board/core/pages.h"
#include "board/devices/smbios/smbios.h"

namespace board {
namespace {

// A field is as wide as its type, and a text becomes the number of a string.
using B = UINT8;
using W = UINT16;
using D = UINT32;
using Q = UINT64;

// Both stand where a handle is expected: this one for a cache that does not exist, the next for
// error information that is not offered.
constexpr W kNone = 0xFFFF;
constexpr W kNotProvided = 0xFFFE;
constexpr D kRamKilobytes = kRamSize >> 10;

class TableWriter {
 public:
  // Gives the structure's handle.
  W Add(B type, auto... fields) {
    const size_t start = bytes.size();
    strings_.clear();
    // The length is 0 for now, as it is known only after the fields. The fold runs from left to
    // right, so the fields lie in the order of the arguments.
    Put(type), Put(B{0}), Put(count), (Put(fields), ...);
    // Set before the strings are appended, because the length covers only the header and the
    // fields. It is one byte, so these must not exceed 255 bytes.
    bytes[start + offsetof(EFI_SMBIOS_TABLE_HEADER, Length)] = static_cast<B>(bytes.size() - start);
    bytes.insert(bytes.end(), strings_.begin(), strings_.end());
    // Every string brings its own zero and one more ends the set; a structure without strings
    // needs two.
    bytes.resize(bytes.size() + (strings_.empty() ? 2 : 1));
    // Unlike the length field, this counts the strings and their end as well.
    largest = std::max(largest, static_cast<W>(bytes.size() - start));
    return count++;
  }

  std::vector<B> bytes;
  W count = 0;
  W largest = 0;

 private:
  void Put(std::unsigned_integral auto value) {
    // Lowest byte first, as SMBIOS wants it: W{0xE800} becomes 00 E8.
    for (size_t byte = 0; byte < sizeof(value); ++byte) bytes.push_back(static_cast<B>(Q{value} >> 8 * byte));
  }
  void Put(std::string_view text) {
    strings_.append(text).push_back('\0');
    // The zeros so far, this text's own included, give its number, which starts at 1. In the
    // system structure \"Orvix\" is 1 and \"Hosted Board\" is 2. Equal texts are stored again.
    Put(static_cast<B>(std::ranges::count(strings_, '\0')));
  }

  std::string strings_;
};

// A type 1 header and then records: the log was cleared, memory device 7 had an error, and a boot ended a test badly.
constexpr B kEventLog[] = {
    0,    0,    0,    0,    0,    60,   1,    0x50, 0,    0x40, 0x10, 0x51, 0, 0, 0, 1,     //
    0x16, 0x88, 0x25, 0x01, 0x15, 0x10, 0x30, 0x45,                                         //
    0x01, 0x0B, 0x25, 0x02, 0x20, 0x11, 0x15, 0x30, 0x01, 0x07, 0,                          //
    0x08, 0x11, 0x25, 0x03, 0x25, 0x12, 0x45, 0x15, 0x04, 0,    0x01, 0,    0, 0, 0, 0, 0,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
constexpr W kLogHeaderSize = 16;

void DescribeMachine(TableWriter& table) {
  // The firmware, the system, its enclosure and its board.
  table.Add(0, "Orvix", "1.0", W{0xE800}, "01/15/2025", B{0x1F}, Q{0x1'0880}, B{0x01}, B{0x18}, B{1}, B{0}, B{0xFF},
            B{0xFF});
  table.Add(1, "Orvix", "Hosted Board", "1.0", "OX-0001", Q{0x4B1D'7C52'5F0E'3A96}, Q{0x0100'0058'5602'419C}, B{6},
            "OX-HB", "Boards");
  // Comes before the main board, which names its enclosure by this handle. After the firmware and
  // the system it is handle 2.
  const W chassis = table.Add(3, "Orvix", B{3}, "1.0", "OX-0002", "None", B{3}, B{3}, B{3}, B{3}, D{0}, B{0}, B{1},
                              B{0}, B{0}, "OX-CH");
  table.Add(2, "Orvix", "Main Board", "1.0", "OX-0003", "None", B{0x09}, "Base", chassis, B{0x0A}, B{0});
  // The processor and its cache.
  const W cache = table.Add(7, "L1", W{0x180}, W{64}, W{64}, W{0x20}, W{0x20}, B{0}, B{5}, B{5}, B{7});
  // The first-level cache has a handle; the second and third levels do not exist.
  table.Add(4, "CPU 0", B{3}, B{1}, "Orvix", Q{0}, "Hosted Processor", B{0x8C}, W{100}, W{2000}, W{2000}, B{0x41}, B{6},
            cache, kNone, kNone, "OX-0004", "None", "OX-CPU", B{1}, B{1}, B{1}, W{0x04}, W{1}, W{1}, W{1}, W{1});
  // The memory: its array, its one module and its addresses.
  const W array = table.Add(16, B{3}, B{3}, B{3}, kRamKilobytes, kNotProvided, W{1}, Q{0});
  // The size is in megabytes here. The braces stop the build if it does not fit into 16 bits.
  table.Add(17, array, kNotProvided, W{64}, W{64}, W{kRamKilobytes >> 10}, B{9}, B{0}, "DIMM 0", "Bank 0", B{0x1A},
            W{0x80}, W{2400}, "Orvix", "OX-0005", "None", "OX-RAM", B{1}, D{0}, W{2400}, W{1200}, W{1200}, W{1200});
  // Both addresses are in kilobytes and the end is inclusive, hence the - 1.
  table.Add(19, D{kRamBase >> 10}, D{(kRamBase >> 10) + kRamKilobytes - 1}, array, B{1}, Q{0}, Q{0});
  // The Express slot, the network card, the event log and the boot status.
  table.Add(9, "Slot 1", B{0xB4}, B{0x0A}, B{4}, B{3}, W{1}, B{0x04}, B{0x03}, W{0}, B{1}, B{0});
  // The device number is in the upper five bits and the function in the lower three, so this is
  // device 3, function 0.
  table.Add(41, "Ethernet", B{0x85}, B{1}, W{0}, B{0}, B{3 << 3});
  // The length of the log comes first, then the offsets of its header and of its records, which
  // begin right behind the header.
  table.Add(EFI_SMBIOS_TYPE_SYSTEM_EVENT_LOG, W{sizeof(kEventLog)}, W{0}, kLogHeaderSize, B{3}, B{1}, D{3}, D{0}, B{1},
            B{3}, B{2}, B{0x01}, B{1}, B{0x08}, B{4}, B{0x16}, B{0});
  table.Add(32, D{0}, W{0}, B{0});
  // Has to stay last, since a reader stops here. With no fields or strings it takes six bytes: the
  // header and two zeros.
  table.Add(EFI_SMBIOS_TYPE_END_OF_TABLE);
}

}  // namespace

SmbiosTables BuiltInSmbios() {
  TableWriter table;
  DescribeMachine(table);
  // Taken before the bytes are moved out below. The 32-bit entry point has only 16 bits for it, so
  // the whole table must stay under 64 KiB.
  const auto size = static_cast<W>(table.bytes.size());
  return {.entry_32 = {{.AnchorString = {'_', 'S', 'M', '_'},
                        .EntryPointLength = sizeof(SMBIOS_TABLE_ENTRY_POINT),
                        .MajorVersion = 2,
                        .MinorVersion = 8,
                        .MaxStructureSize = table.largest,
                        .IntermediateAnchorString = {'_', 'D', 'M', 'I', '_'},
                        .TableLength = size,
                        .NumberOfSmbiosStructures = table.count,
                        .SmbiosBcdRevision = 0x28}},
          .entry_64 = {{.AnchorString = {'_', 'S', 'M', '3', '_'},
                        .EntryPointLength = sizeof(SMBIOS_TABLE_3_0_ENTRY_POINT),
                        .MajorVersion = 3,
                        .EntryPointRevision = 1,
                        .TableMaximumSize = size}},
          .structures = std::move(table.bytes),
          .event_log = {std::begin(kEventLog), std::end(kEventLog)}};
}

}  // namespace board
