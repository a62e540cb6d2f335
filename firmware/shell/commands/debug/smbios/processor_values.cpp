// The values of the processor and cache structures.

#include <bit>

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"

namespace shell::debug1::smbios {
namespace {

// An enumeration that starts at 1, so a zeroed field matches no row. As with the other tables
// here, the rows are only data; the decoders at the end decide whether the numbers are taken as
// values or as bit positions, or leave the work to an Explain function.
constexpr ValueTextRow kProcessorTypes[] = {
    {0x01, "Other"},          {0x02, "Unknown"},       {0x03, "Central Processor"},
    {0x04, "Math Processor"}, {0x05, "DSP Processor"}, {0x06, "Video Processor"},
};

// The families that fit in one byte. There are gaps, such as 0x16, 0x17 and 0xFE; a value without
// a row ends in the undefined-family message of ExplainFamily. Rows are found by value, so a new
// family belongs at its place in the order but changes no other row.
constexpr ValueTextRow kFamilies[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "8086"},
    {0x04, "80286"},
    {0x05, "Intel386 processor"},
    {0x06, "Intel486 processor"},
    {0x07, "8087"},
    {0x08, "80287"},
    {0x09, "80387"},
    {0x0A, "80487"},
    {0x0B, "Intel Pentium processor"},
    {0x0C, "Pentium Pro processor"},
    {0x0D, "Pentium II processor"},
    {0x0E, "Pentium processor with MMX technology"},
    {0x0F, "Intel Celeron processor"},
    {0x10, "Pentium II Xeon processor"},
    {0x11, "Pentium III processor"},
    {0x12, "M1 Family"},
    {0x13, "M2 Family"},
    {0x14, "Intel Celeron M processor"},
    {0x15, "Intel Pentium 4 HT processor"},
    {0x18, "AMD Duron Processor Family"},
    {0x19, "K5 Family"},
    {0x1A, "K6 Family"},
    {0x1B, "K6-2"},
    {0x1C, "K6-3"},
    {0x1D, "AMD Athlon Processor Family"},
    {0x1E, "AMD29000 Family"},
    {0x1F, "K6-2+"},
    {0x20, "Power PC Family"},
    {0x21, "Power PC 601"},
    {0x22, "Power PC 603"},
    {0x23, "Power PC 603+"},
    {0x24, "Power PC 604"},
    {0x25, "Power PC 620"},
    {0x26, "Power PC x704"},
    {0x27, "Power PC 750"},
    {0x28, "Intel Core Duo processor"},
    {0x29, "Intel Core Duo mobile processor"},
    {0x2A, "Intel Core Solo mobile processor"},
    {0x2B, "Intel Atom processor"},
    {0x30, "Alpha Family"},
    {0x31, "Alpha 21064"},
    {0x32, "Alpha 21066"},
    {0x33, "Alpha 21164"},
    {0x34, "Alpha 21164PC"},
    {0x35, "Alpha 21164a"},
    {0x36, "Alpha 21264"},
    {0x37, "Alpha 21364"},
    {0x38, "AMD Turion II Ultra Dual-Core Mobile M Processor Family"},
    {0x39, "AMD Turion II Dual-Core Mobile M Processor Family"},
    {0x3A, "AMD Athlon II Dual-Core M Processor Family"},
    {0x3B, "AMD Opteron 6100 Series Processor"},
    {0x3C, "AMD Opteron 4100 Series Processor"},
    {0x3D, "AMD Opteron 6200 Series Processor"},
    {0x3E, "AMD Opteron 4200 Series Processor"},
    {0x3F, "AMD FX Series Processor"},
    {0x40, "MIPS Family"},
    {0x41, "MIPS R4000"},
    {0x42, "MIPS R4200"},
    {0x43, "MIPS R4400"},
    {0x44, "MIPS R4600"},
    {0x45, "MIPS R10000"},
    {0x46, "AMD C-Series Processor"},
    {0x47, "AMD E-Series Processor"},
    {0x48, "AMD A-Series Processor"},
    {0x49, "AMD G-Series Processor"},
    {0x4A, "AMD Z-Series Processor"},
    {0x4B, "AMD R-Series Processor"},
    {0x4C, "AMD Opteron 4300 Series Processor"},
    {0x4D, "AMD Opteron 6300 Series Processor"},
    {0x4E, "AMD Opteron 3300 Series Processor"},
    {0x4F, "AMD FirePro Series Processor"},
    {0x50, "SPARC Family"},
    {0x51, "SuperSPARC"},
    {0x52, "microSPARC II"},
    {0x53, "microSPARC IIep"},
    {0x54, "UltraSPARC"},
    {0x55, "UltraSPARC II"},
    {0x56, "UltraSPARC IIi"},
    {0x57, "UltraSPARC III"},
    {0x58, "UltraSPARC IIIi"},
    {0x60, "68040 Family"},
    {0x61, "68xxx"},
    {0x62, "68000"},
    {0x63, "68010"},
    {0x64, "68020"},
    {0x65, "68030"},
    {0x70, "Hobbit Family"},
    {0x78, "Crusoe TM5000 Family"},
    {0x79, "Crusoe TM3000 Family"},
    {0x7A, "Efficeon TM8000 Family"},
    {0x80, "Weitek"},
    {0x82, "Itanium processor"},
    {0x83, "AMD Athlon 64 Processor Family"},
    {0x84, "AMD Opteron Processor Family"},
    {0x85, "AMD Sempron Processor Family"},
    {0x86, "AMD Turion 64 Mobile Technology"},
    {0x87, "Dual-Core AMD Opteron Processor Family"},
    {0x88, "AMD Athlon 64 X2 Dual-Core Processor Family"},
    {0x89, "AMD Turion 64 X2 Mobile Technology"},
    {0x8A, "Quad-Core AMD Opteron Processor Family"},
    {0x8B, "Third-Generation AMD Opteron Processor Family"},
    {0x8C, "AMD Phenom FX Quad-Core Processor Family"},
    {0x8D, "AMD Phenom X4 Quad-Core Processor Family"},
    {0x8E, "AMD Phenom X2 Dual-Core Processor Family"},
    {0x8F, "AMD Athlon X2 Dual-Core Processor Family"},
    {0x90, "PA-RISC Family"},
    {0x91, "PA-RISC 8500"},
    {0x92, "PA-RISC 8000"},
    {0x93, "PA-RISC 7300LC"},
    {0x94, "PA-RISC 7200"},
    {0x95, "PA-RISC 7100LC"},
    {0x96, "PA-RISC 7100"},
    {0xA0, "V30 Family"},
    {0xA1, "Quad-Core Intel Xeon processor 3200 Series"},
    {0xA2, "Dual-Core Intel Xeon processor 3000 Series"},
    {0xA3, "Quad-Core Intel Xeon processor 5300 Series"},
    {0xA4, "Dual-Core Intel Xeon processor 5100 Series"},
    {0xA5, "Dual-Core Intel Xeon processor 5000 Series"},
    {0xA6, "Dual-Core Intel Xeon processor LV"},
    {0xA7, "Dual-Core Intel Xeon processor ULV"},
    {0xA8, "Dual-Core Intel Xeon processor 7100 Series"},
    {0xA9, "Quad-Core Intel Xeon processor 5400 Series"},
    {0xAA, "Quad-Core Intel Xeon processor"},
    {0xAB, "Dual-Core Intel Xeon processor 5200 Series"},
    {0xAC, "Dual-Core Intel Xeon processor 7200 Series"},
    {0xAD, "Quad-Core Intel Xeon processor 7300 Series"},
    {0xAE, "Quad-Core Intel Xeon processor 7400 Series"},
    {0xAF, "Multi-Core Intel Xeon processor 7400 Series"},
    {0xB0, "Pentium III Xeon processor"},
    {0xB1, "Pentium III Processor with Intel SpeedStep Technology"},
    {0xB2, "Pentium 4 Processor"},
    {0xB3, "Intel Xeon processor"},
    {0xB4, "AS400 Family"},
    {0xB5, "Intel Xeon processor MP"},
    {0xB6, "AMD Athlon XP Processor Family"},
    {0xB7, "AMD Athlon MP Processor Family"},
    {0xB8, "Intel Itanium 2 processor"},
    {0xB9, "Intel Pentium M processor"},
    {0xBA, "Intel Celeron D processor"},
    {0xBB, "Intel Pentium D processor"},
    {0xBC, "Intel Pentium Processor Extreme Edition"},
    {0xBD, "Intel Core Solo Processor"},
    {0xBF, "Intel Core 2 Duo Processor"},
    {0xC0, "Intel Core 2 Solo processor"},
    {0xC1, "Intel Core 2 Extreme processor"},
    {0xC2, "Intel Core 2 Quad processor"},
    {0xC3, "Intel Core 2 Extreme mobile processor"},
    {0xC4, "Intel Core 2 Duo mobile processor"},
    {0xC5, "Intel Core 2 Solo mobile processor"},
    {0xC6, "Intel Core i7 processor"},
    {0xC7, "Dual-Core Intel Celeron processor"},
    {0xC8, "IBM390 Family"},
    {0xC9, "G4"},
    {0xCA, "G5"},
    {0xCB, "ESA/390 G6"},
    {0xCC, "z/Architecture base"},
    {0xCD, "Intel Core i5 processor"},
    {0xCE, "Intel Core i3 processor"},
    {0xD2, "VIA C7-M Processor Family"},
    {0xD3, "VIA C7-D Processor Family"},
    {0xD4, "VIA C7 Processor Family"},
    {0xD5, "VIA Eden Processor Family"},
    {0xD6, "Multi-Core Intel Xeon processor"},
    {0xD7, "Dual-Core Intel Xeon processor 3xxx Series"},
    {0xD8, "Quad-Core Intel Xeon processor 3xxx Series"},
    {0xDA, "Dual-Core Intel Xeon processor 5xxx Series"},
    {0xDB, "Quad-Core Intel Xeon processor 5xxx Series"},
    {0xDD, "Dual-Core Intel Xeon processor 7xxx Series"},
    {0xDE, "Quad-Core Intel Xeon processor 7xxx Series"},
    {0xDF, "Multi-Core Intel Xeon processor 7xxx Series"},
    {0xE0, "Multi-Core Intel Xeon processor 3400 Series"},
    {0xE4, "AMD Opteron 3000 Series Processor"},
    {0xE5, "AMD Sempron II Processor"},
    {0xE6, "Embedded AMD Opteron Quad-Core Processor Family"},
    {0xE7, "AMD Phenom Triple-Core Processor Family"},
    {0xE8, "AMD Turion Ultra Dual-Core Mobile Processor Family"},
    {0xE9, "AMD Turion Dual-Core Mobile Processor Family"},
    {0xEA, "AMD Athlon Dual-Core Processor Family"},
    {0xEB, "AMD Sempron SI Processor Family"},
    {0xEC, "AMD Phenom II Processor Family"},
    {0xED, "AMD Athlon II Processor Family"},
    {0xEE, "Six-Core AMD Opteron Processor Family"},
    {0xEF, "AMD Sempron M Processor Family"},
    {0xFA, "i860"},
    {0xFB, "i960"},
};

// The families that need a word, all above 0xFF. The table is kept apart from the byte-sized one
// because the field must be read at its full width: 0x118 is ARM, but its low byte, 0x18, would be
// an AMD Duron in kFamilies.
constexpr ValueTextRow kWideFamilies[] = {
    {0x104, "SH-3"},    {0x105, "SH-4"}, {0x118, "ARM"},     {0x119, "StrongARM"}, {0x12C, "6x86"},
    {0x12D, "MediaGX"}, {0x12E, "MII"},  {0x140, "WinChip"}, {0x15E, "DSP"},       {0x1F4, "Video Processor"},
};

// Unlike the families, these values run without a gap from 0x01 to 0x2C.
constexpr ValueTextRow kUpgrades[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Daughter Board"},
    {0x04, "ZIF Socket"},
    {0x05, "Replaceable Piggy Back"},
    {0x06, "None"},
    {0x07, "LIF Socket"},
    {0x08, "Slot 1"},
    {0x09, "Slot 2"},
    {0x0A, "370-pin socket"},
    {0x0B, "Slot A"},
    {0x0C, "Slot M"},
    {0x0D, "Socket 423"},
    {0x0E, "Socket A (Socket 462)"},
    {0x0F, "Socket 478"},
    {0x10, "Socket 754"},
    {0x11, "Socket 940"},
    {0x12, "Socket 939"},
    {0x13, "Socket mPGA604"},
    {0x14, "Socket LGA771"},
    {0x15, "Socket LGA775"},
    {0x16, "Socket S1"},
    {0x17, "Socket AM2"},
    {0x18, "Socket F (1207)"},
    {0x19, "Socket LGA1366"},
    {0x1A, "Socket G34"},
    {0x1B, "Socket AM3"},
    {0x1C, "Socket C32"},
    {0x1D, "Socket LGA1156"},
    {0x1E, "Socket LGA1567"},
    {0x1F, "Socket PGA988A"},
    {0x20, "Socket BGA1288"},
    {0x21, "Socket rPGA988B"},
    {0x22, "Socket BGA1023"},
    {0x23, "Socket BGA1224"},
    {0x24, "Socket LGA1155"},
    {0x25, "Socket LGA1356"},
    {0x26, "Socket LGA2011"},
    {0x27, "Socket FS1"},
    {0x28, "Socket FS2"},
    {0x29, "Socket FM1"},
    {0x2A, "Socket FM2"},
    {0x2B, "Socket LGA2011-3"},
    {0x2C, "Socket LGA1356-3"},
};

// Bit positions, starting at bit 1; bit 0 has no row. A word of 0x000C is bits 2 and 3, a 64-bit
// capable multi-core processor.
constexpr ValueTextRow kCharacteristics[] = {
    {1, "Unknown"},
    {2, "64-bit Capable"},
    {3, "Multi-Core"},
    {4, "Hardware Thread"},
    {5, "Execute Protection"},
    {6, "Enhanced Virtualization"},
    {7, "Power/Performance Control"},
};

// Bit positions as well, so types can be combined: 0x28 is bits 3 and 5, burst and synchronous.
constexpr ValueTextRow kSramTypes[] = {
    {0, "Other"},          {1, "Unknown"},     {2, "Non-Burst"},    {3, "Burst"},
    {4, "Pipeline Burst"}, {5, "Synchronous"}, {6, "Asynchronous"},
};

constexpr ValueTextRow kCacheCorrections[] = {
    {0x01, "Other"},  {0x02, "Unknown"},        {0x03, "None"},
    {0x04, "Parity"}, {0x05, "Single-bit ECC"}, {0x06, "Multi-bit ECC"},
};

constexpr ValueTextRow kCacheTypes[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Instruction"}, {0x04, "Data"}, {0x05, "Unified"},
};

// The codes are neither the number of ways nor in the order of that number: 0x06 is fully
// associative, 0x09 is 12-way, and 0x0E is 20-way although 0x0D is 64-way. Nothing can be computed
// from a code, only looked up.
constexpr ValueTextRow kAssociativities[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Direct Mapped"},
    {0x04, "2-way Set-Associative"},
    {0x05, "4-way Set-Associative"},
    {0x06, "Fully Associative"},
    {0x07, "8-way Set-Associative"},
    {0x08, "16-way Set-Associative"},
    {0x09, "12-way Set-Associative"},
    {0x0A, "24-way Set-Associative"},
    {0x0B, "32-way Set-Associative"},
    {0x0C, "48-way Set-Associative"},
    {0x0D, "64-way Set-Associative"},
    {0x0E, "20-way Set-Associative"},
};

// These clauses give a message for a set bit only, so a voltage that is not supported is passed
// over in silence. They apply only when bit 7 of the byte is clear, which ExplainVoltage checks
// first.
constexpr Clause kVoltages[] = {
    IfSet(0, msg::kSmbiosSupports5Volts),
    IfSet(1, msg::kSmbiosSupports3Point3Volts),
    IfSet(2, msg::kSmbiosSupports2Point9Volts),
};

// The order of the clauses is the order of the output: first the socket from bit 6, then the state
// from bits 2 to 0. The second clause has a message for each of the eight values of its three
// bits, the reserved 5 and 6 included. 0x41 is a populated socket with an enabled processor.
constexpr Clause kStatus[] = {
    IfSet(6, msg::kSmbiosSocketPopulated, msg::kSmbiosSocketUnpopulated),
    {2,
     0,
     {msg::kSmbiosUnknown, msg::kSmbiosCpuEnabled, msg::kSmbiosCpuDisabledByUser, msg::kSmbiosCpuDisabledByBios,
      msg::kSmbiosCpuIdle, msg::kSmbiosReserved, msg::kSmbiosReserved, msg::kSmbiosCpuOther}},
};

// Covers the flags of the configuration word, from the high bits down. 0x0180 has 1 in bits 9 and
// 8, bit 7 set and the rest clear: write-back, enabled, internal, not socketed. Bits 2 to 0 are
// missing here because they hold a number, which ExplainCacheConfiguration prints itself.
constexpr Clause kCacheConfiguration[] = {
    {9, 8, {msg::kSmbiosWriteThrough, msg::kSmbiosWriteBack, msg::kSmbiosVariesWithMemoryAddress, msg::kSmbiosUnknown}},
    IfSet(7, msg::kSmbiosEnabledPrefix, msg::kSmbiosDisabled),
    {6, 5, {msg::kSmbiosInternal, msg::kSmbiosExternal, msg::kSmbiosReserved, msg::kSmbiosUnknown}},
    IfSet(3, msg::kSmbiosSocketed, msg::kSmbiosNotSocketed),
};

// Expects a value already masked to its reserved bits and names only the highest one set: for 0xA0
// that is bit 7, and bit 5 goes unmentioned. A caller that wants each bit named must pass them one
// at a time, as ExplainVoltage does.
void ComplainOfHighestBit(const Printer& out, UINT32 reserved) {
  // The check for zero is needed for the arithmetic too: the bit width of 0 is 0, which would give
  // a bit number of -1.
  if (reserved != 0) out.Print(msg::kSmbiosReservedBitSet, std::bit_width(reserved) - 1);
}

// The table is a template argument, so each instance has the plain signature that `explain` of a
// Decoder takes, with no room for a table among its parameters. The argument must be an array with
// static storage, as kFamilies and kWideFamilies are.
template <const auto& kNames>
void ExplainFamily(const Printer& out, UINT32 family) {
  const CHAR8* name = LookupValueText(kNames, family);
  // Without this check, a family that has no row would hand a null string to the print below.
  if (name == nullptr) return out.Print(msg::kSmbiosUndefinedFamily);
  // The names are CHAR8 strings while the format is a wide one, hence %a, which takes a narrow
  // string. The name is passed as an argument and not as the format, so its characters are printed
  // as they are.
  ShellLibPrint(u"%a\r\n", name);
}

// The byte has two readings, chosen by bit 7. If it is set, the other seven bits are the current
// voltage as a number; if it is clear, bits 0 to 2 are flags for the supported voltages and bits 3
// to 6 are reserved.
void ExplainVoltage(const Printer& out, UINT32 voltage) {
  // The number is handed over as it is stored, without scaling: 0x92 passes 18. It has to return
  // here, because the same bits read as flags would report voltages that were never claimed.
  if (BitsOf(voltage, 7, 7) != 0) return out.Print(msg::kSmbiosCurrentVoltage, BitsOf(voltage, 6, 0));
  PrintClauses(out, kVoltages, voltage);
  // Going bit by bit gives a message for each reserved bit, although ComplainOfHighestBit names
  // only one per call: 0x28 brings complaints about bits 3 and 5. The shift binds tighter than the
  // `&`, so each call gets a single bit or zero.
  for (UINT32 bit = 3; bit <= 6; ++bit) ComplainOfHighestBit(out, voltage & 1 << bit);
}

// A reserved bit does not stop the decoding. For 0x61 the complaint about bit 5 comes first, then
// the populated socket and the enabled processor.
void ExplainStatus(const Printer& out, UINT32 status) {
  // Exactly the bits of the byte that kStatus does not read, that is 7 and 5 to 3. A clause added
  // there for one of them has to take it out of this mask.
  constexpr UINT32 kReservedBits = 0b1011'1000;
  ComplainOfHighestBit(out, status & kReservedBits);
  PrintClauses(out, kStatus, status);
}

// Three steps share the word: the reserved bits, the flags through kCacheConfiguration, and the
// level as a number. For 0x0180 nothing is reserved, and the level is 1.
void ExplainCacheConfiguration(const Printer& out, UINT32 configuration) {
  // Bits 15 to 10 and bit 4, the ones that neither the clauses nor the level use.
  constexpr UINT32 kReservedBits = 0b1111'1100'0001'0000;
  // One message at most, even if several reserved bits are set: 0x0C10 has bits 11, 10 and 4, and
  // only bit 11 is named.
  ComplainOfHighestBit(out, configuration & kReservedBits);
  PrintClauses(out, kCacheConfiguration, configuration);
  // The level is stored counting from zero, so 0 is printed as level 1 and the largest, 7, as
  // level 8.
  out.Print(msg::kSmbiosCacheLevel, BitsOf(configuration, 2, 0) + 1);
}

}  // namespace

constexpr Decoder kPrintProcessorType = {.title = msg::kSmbiosProcessorType, .values = kProcessorTypes};
// Goes through an Explain function although it has a table, so that a value without a row gets the
// message for an undefined family.
constexpr Decoder kPrintProcessorFamily = {.title = msg::kSmbiosProcessorFamily, .explain = ExplainFamily<kFamilies>};
// Carries the same title as the decoder above, so the reader sees one kind of line whichever field
// the family comes from. The fields differ in width: this one needs a word, since none of its rows
// fits in a byte.
constexpr Decoder kPrintProcessorFamily2 = {.title = msg::kSmbiosProcessorFamily,
                                            .explain = ExplainFamily<kWideFamilies>};
constexpr Decoder kPrintProcessorVoltage = {.title = msg::kSmbiosProcessorVoltage, .explain = ExplainVoltage};
// ExplainStatus and kStatus also exist among the event log values. Both pairs lie in unnamed
// namespaces, so they are separate entities and do not clash when linked.
constexpr Decoder kPrintProcessorStatus = {.title = msg::kSmbiosProcessorStatus, .explain = ExplainStatus};
constexpr Decoder kPrintProcessorUpgrade = {.title = msg::kSmbiosProcessorUpgrade, .values = kUpgrades};
// Uses `.bits` because the characteristics are independent of each other; the upgrade above is a
// single choice and so uses `.values`.
constexpr Decoder kPrintProcessorCharacteristics = {.title = msg::kSmbiosProcessorCharacteristics,
                                                    .bits = kCharacteristics};
// Must be given the whole word, since the write policy sits in bits 9 and 8. From the low byte
// alone, each cache would appear as write-through.
constexpr Decoder kPrintCacheConfiguration = {.title = msg::kSmbiosCacheConfiguration,
                                              .explain = ExplainCacheConfiguration};
// The one cache table read as bits; the three decoders after it look up a single value.
constexpr Decoder kPrintCacheSramType = {.title = msg::kSmbiosCacheSramType, .bits = kSramTypes};
constexpr Decoder kPrintCacheErrorCorrectionType = {.title = msg::kSmbiosCacheErrorCorrectionType,
                                                    .values = kCacheCorrections};
constexpr Decoder kPrintSystemCacheType = {.title = msg::kSmbiosSystemCacheType, .values = kCacheTypes};
constexpr Decoder kPrintCacheAssociativity = {.title = msg::kSmbiosCacheAssociativity, .values = kAssociativities};

}  // namespace shell::debug1::smbios
