// The values of the memory structures: controllers, modules, arrays, devices, errors and channels.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"

namespace shell::debug1::smbios {
namespace {

// These are enumerated values, of which exactly one applies, unlike the bit tables such as the
// next one, where several can hold at once. Which kind a table is shows only in the Decoder at the
// end, in `.values` or `.bits`.
constexpr ValueTextRow kDetectingMethods[] = {
    {0x01, "Other"},      {0x02, "Unknown"},    {0x03, "None"},        {0x04, "8-bit Parity"},
    {0x05, "32-bit ECC"}, {0x06, "64-bit ECC"}, {0x07, "128-bit ECC"}, {0x08, "CRC"},
};

// Bit positions: a byte of 0x28 has bits 3 and 5 set, that is single-bit correction together with
// scrubbing.
constexpr ValueTextRow kCorrectingCapabilities[] = {
    {0, "Other"},
    {1, "Unknown"},
    {2, "None"},
    {3, "Single-Bit Error Correcting"},
    {4, "Double-Bit Error Correcting"},
    {5, "Error Scrubbing"},
};

constexpr ValueTextRow kInterleaves[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "One-Way Interleave"},
    {0x04, "Two-Way Interleave"},
    {0x05, "Four-Way Interleave"},
    {0x06, "Eight-Way Interleave"},
    {0x07, "Sixteen-Way Interleave"},
};

// Also bit positions, since a controller may support several speeds: 0x0C is bits 2 and 3, so 70ns
// and 60ns.
constexpr ValueTextRow kSpeeds[] = {
    {0, "Other"}, {1, "Unknown"}, {2, "70ns"}, {3, "60ns"}, {4, "50ns"},
};

constexpr ValueTextRow kModuleVoltages[] = {
    {0, "5V"},
    {1, "3.3V"},
    {2, "2.9V"},
};

// The positions run up to 10, so the field has to be read as a word. 0x0500 is bits 8 and 10, a
// DIMM with SDRAM; its low byte alone would show nothing.
constexpr ValueTextRow kModuleTypes[] = {
    {0, "Other"}, {1, "Unknown"}, {2, "Standard"}, {3, "Fast Page Mode"}, {4, "EDO"},    {5, "Parity"},
    {6, "ECC"},   {7, "SIMM"},    {8, "DIMM"},     {9, "Burst EDO"},      {10, "SDRAM"},
};

constexpr ValueTextRow kModuleErrors[] = {
    {0, "Uncorrectable errors received for the module"},
    {1, "Correctable errors received for the module"},
    {2, "Error status is to be obtained from the event log"},
};

// The values jump from 0x0A to 0xA0 for the PC-98 cards, so a row must be found by its value and
// never by its index.
constexpr ValueTextRow kArrayLocations[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "System board or motherboard"},
    {0x04, "ISA add-on card"},
    {0x05, "EISA add-on card"},
    {0x06, "PCI add-on card"},
    {0x07, "MCA add-on card"},
    {0x08, "PCMCIA add-on card"},
    {0x09, "Proprietary add-on card"},
    {0x0A, "NuBus"},
    {0xA0, "PC-98/C20 add-on card"},
    {0xA1, "PC-98/C24 add-on card"},
    {0xA2, "PC-98/E add-on card"},
    {0xA3, "PC-98/Local bus add-on card"},
};

constexpr ValueTextRow kArrayUses[] = {
    {0x01, "Other"},        {0x02, "Unknown"},          {0x03, "System memory"}, {0x04, "Video memory"},
    {0x05, "Flash memory"}, {0x06, "Non-volatile RAM"}, {0x07, "Cache memory"},
};

constexpr ValueTextRow kArrayCorrections[] = {
    {0x01, "Other"},          {0x02, "Unknown"},       {0x03, "None"}, {0x04, "Parity"},
    {0x05, "Single-bit ECC"}, {0x06, "Multi-bit ECC"}, {0x07, "CRC"},
};

constexpr ValueTextRow kFormFactors[] = {
    {0x01, "Other"},  {0x02, "Unknown"}, {0x03, "SIMM"},         {0x04, "SIP"},
    {0x05, "Chip"},   {0x06, "DIP"},     {0x07, "ZIP"},          {0x08, "Proprietary Card"},
    {0x09, "DIMM"},   {0x0A, "TSOP"},    {0x0B, "Row of chips"}, {0x0C, "RIMM"},
    {0x0D, "SODIMM"}, {0x0E, "SRIMM"},   {0x0F, "FB-DIMM"},
};

// 0x15 to 0x17 have no row. From 0x18 on, a row's index no longer follows from its value.
constexpr ValueTextRow kDeviceTypes[] = {
    {0x01, "Other"},  {0x02, "Unknown"},      {0x03, "DRAM"},   {0x04, "EDRAM"},  {0x05, "VRAM"},   {0x06, "SRAM"},
    {0x07, "RAM"},    {0x08, "ROM"},          {0x09, "FLASH"},  {0x0A, "EEPROM"}, {0x0B, "FEPROM"}, {0x0C, "EPROM"},
    {0x0D, "CDRAM"},  {0x0E, "3DRAM"},        {0x0F, "SDRAM"},  {0x10, "SGRAM"},  {0x11, "RDRAM"},  {0x12, "DDR"},
    {0x13, "DDR2"},   {0x14, "DDR2 FB-DIMM"}, {0x18, "DDR3"},   {0x19, "FBD2"},   {0x1A, "DDR4"},   {0x1B, "LPDDR"},
    {0x1C, "LPDDR2"}, {0x1D, "LPDDR3"},       {0x1E, "LPDDR4"},
};

// Bit 0 has no row; the numbering starts at bit 1. For example, 0x2080 is bits 7 and 13,
// synchronous and registered.
constexpr ValueTextRow kTypeDetails[] = {
    {1, "Other"},
    {2, "Unknown"},
    {3, "Fast-paged"},
    {4, "Static column"},
    {5, "Pseudo-static"},
    {6, "RAMBUS"},
    {7, "Synchronous"},
    {8, "CMOS"},
    {9, "EDO"},
    {10, "Window DRAM"},
    {11, "Cache DRAM"},
    {12, "Non-volatile"},
    {13, "Registered (Buffered)"},
    {14, "Unbuffered (Unregistered)"},
};

constexpr ValueTextRow kErrorTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "OK"},
    {0x04, "Bad read"},
    {0x05, "Parity error"},
    {0x06, "Single-bit error"},
    {0x07, "Double-bit error"},
    {0x08, "Multi-bit error"},
    {0x09, "Nibble error"},
    {0x0A, "Checksum error"},
    {0x0B, "CRC error"},
    {0x0C, "Corrected single-bit error"},
    {0x0D, "Corrected error"},
    {0x0E, "Uncorrectable error"},
};

constexpr ValueTextRow kErrorGranularities[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Device level"},
    {0x04, "Memory partition level"},
};

constexpr ValueTextRow kErrorOperations[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Read"}, {0x04, "Write"}, {0x05, "Partial write"},
};

constexpr ValueTextRow kChannelTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "RamBus"},
    {0x04, "SyncLink"},
};

// Sizes are powers of two, of megabytes.
UINT64 Megabytes(UINT32 exponent) { return UINT64{1} << exponent % 64; }

// Each half of the byte names a bank, and 0xF in a half means that none is connected there. 0x12
// gives banks 1 and 2, 0x1F only bank 1, 0xF3 only bank 3, and 0xFF none.
void ExplainBankConnections(const Printer& out, UINT32 connections) {
  constexpr UINT32 kNoBank = 0xF;
  const UINT32 high = BitsOf(connections, 7, 4);
  const UINT32 low = BitsOf(connections, 3, 0);
  if (high != kNoBank && low != kNoBank) return out.Print(msg::kSmbiosTwoBanks, high, low, high, low);
  // At least one half is 0xF by now. If the high one is, the low one is taken whatever it holds,
  // so `bank` is still 0xF exactly when both halves are empty, which the next line relies on.
  const UINT32 bank = high != kNoBank ? high : low;
  out.Print(bank != kNoBank ? msg::kSmbiosOneBank : msg::kSmbiosNoBanks, bank, bank);
}

// Bits 6 to 0 hold the exponent of the size, bit 7 the bank flag. 0x85 is 2 to the power of 5, so
// 32 megabytes, in a double bank, while 0x7E is a module that is not enabled.
void ExplainModuleSize(const Printer& out, UINT32 size) {
  constexpr UINT32 kFirstSpecial = 0x7D;
  constexpr EFI_STRING_ID kSpecial[] = {msg::kSmbiosModuleSizeUnknown, msg::kSmbiosModuleNotEnabled,
                                        msg::kSmbiosModuleNotInstalled};
  // Cutting out seven bits also bounds the index below: the exponent is at most 0x7F, so `exponent
  // - kFirstSpecial` is at most 2, the last entry of kSpecial.
  const UINT32 exponent = BitsOf(size, 6, 0);
  // Megabytes() is evaluated for the special values as well, as an argument of the same call. Its
  // reduction modulo 64 keeps the shift defined there: 0x7D would otherwise shift a 64-bit number
  // by 125.
  out.Print(exponent >= kFirstSpecial ? kSpecial[exponent - kFirstSpecial] : msg::kSmbiosModuleMegabytes,
            Megabytes(exponent));
  // The flag is independent of the size, so it is reported for the special sizes too.
  out.Print(BitsOf(size, 7, 7) != 0 ? msg::kSmbiosDoubleBank : msg::kSmbiosSingleBank);
}

}  // namespace

// `size` is an exponent, not a number of megabytes: 5 with 4 slots gives a largest module of 32
// megabytes and a total of 128. It takes two fields of a structure, so it cannot be the `explain`
// of a Decoder, which gets a single value.
void PrintMaxModuleSize(const Printer& out, UINT32 size, UINT32 slots) {
  out.Print(msg::kSmbiosLargestModule);
  out.Print(msg::kSmbiosMegabytes, Megabytes(size));
  // The total follows from the two fields, so it is shown only at a level above the normal one.
  if (out.level <= SHOW_NORMAL) return;
  out.Print(msg::kSmbiosMostMemory);
  // Megabytes() returns 64 bits, so the product is computed in 64 bits as well and large modules
  // do not overflow 32.
  out.Print(msg::kSmbiosMegabytesProduct, Megabytes(size), slots, Megabytes(size) * slots);
}

// Each decoder below must name the member that fits its table: `.values` for enumerations, `.bits`
// for bit positions. Both take the same type of rows, so the compiler does not notice a mix-up.
constexpr Decoder kPrintErrorDetectingMethod = {.title = msg::kSmbiosErrorDetectingMethod, .values = kDetectingMethods};
constexpr Decoder kPrintErrorCorrectingCapability = {.title = msg::kSmbiosErrorCorrectingCapability,
                                                     .bits = kCorrectingCapabilities};
constexpr Decoder kPrintInterleaveSupport = {.title = msg::kSmbiosInterleaveSupport, .values = kInterleaves};
constexpr Decoder kPrintMemorySpeeds = {.title = msg::kSmbiosMemorySpeeds, .bits = kSpeeds};
constexpr Decoder kPrintModuleVoltages = {.title = msg::kSmbiosModuleVoltages, .bits = kModuleVoltages};
constexpr Decoder kPrintMemoryModuleTypes = {.title = msg::kSmbiosMemoryModuleTypes, .bits = kModuleTypes};
// The nibbles form a pair whose wording depends on both, which a table of rows cannot express.
constexpr Decoder kPrintBankConnections = {.title = msg::kSmbiosBankConnections, .explain = ExplainBankConnections};
constexpr Decoder kPrintModuleSize = {.title = msg::kSmbiosModuleSize, .explain = ExplainModuleSize};
constexpr Decoder kPrintModuleErrorStatus = {.title = msg::kSmbiosModuleErrorStatus, .bits = kModuleErrors};
constexpr Decoder kPrintMemoryArrayLocation = {.title = msg::kSmbiosMemoryArrayLocation, .values = kArrayLocations};
constexpr Decoder kPrintMemoryArrayUse = {.title = msg::kSmbiosMemoryArrayUse, .values = kArrayUses};
constexpr Decoder kPrintMemoryArrayErrorCorrection = {.title = msg::kSmbiosMemoryArrayErrorCorrection,
                                                      .values = kArrayCorrections};
constexpr Decoder kPrintMemoryFormFactor = {.title = msg::kSmbiosMemoryFormFactor, .values = kFormFactors};
constexpr Decoder kPrintMemoryDeviceType = {.title = msg::kSmbiosMemoryDeviceType, .values = kDeviceTypes};
// A bit table, although the device type just above it is an enumeration: a device has one type but
// may have several details.
constexpr Decoder kPrintMemoryTypeDetail = {.title = msg::kSmbiosMemoryTypeDetail, .bits = kTypeDetails};
constexpr Decoder kPrintMemoryErrorType = {.title = msg::kSmbiosMemoryErrorType, .values = kErrorTypes};
constexpr Decoder kPrintMemoryErrorGranularity = {.title = msg::kSmbiosMemoryErrorGranularity,
                                                  .values = kErrorGranularities};
constexpr Decoder kPrintMemoryErrorOperation = {.title = msg::kSmbiosMemoryErrorOperation, .values = kErrorOperations};
constexpr Decoder kPrintMemoryChannelType = {.title = msg::kSmbiosMemoryChannelType, .values = kChannelTypes};

}  // namespace shell::debug1::smbios
