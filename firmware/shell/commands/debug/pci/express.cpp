// The PCI Express capability: every register, and the fields of those that the type of port has.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/pci/explain.h"

namespace shell::debug1::pci {
namespace {

// Prints the PCI Express capability of a function from one table of registers, giving a register's
// value first and then the fields that apply. The port type is read from the capability itself and
// turned into a mask with one bit set, which is matched against the scopes of the rows and of
// their fields. A field pairs a print format with a bit range, and may add names for the values
// and a narrower scope. Once the table is done, the maximum link width goes on to the code for the
// extended space, whose result becomes the result here.
constexpr Ports kEndpoint = 1 << 0;
constexpr Ports kLegacyEndpoint = 1 << 1;
// The bit number is the value of the port type field: a root port reads as 4, so its mask is 1 <<
// 4. These shifts and the order of kPortTypes must agree, since the same field selects both.
constexpr Ports kRootPort = 1 << 4;
constexpr Ports kUpstreamPort = 1 << 5;
constexpr Ports kDownstreamPort = 1 << 6;
constexpr Ports kBridgeToPci = 1 << 7;
constexpr Ports kIntegratedEndpoint = 1 << 9;
constexpr Ports kEventCollector = 1 << 10;

// The inversion also sets bits that stand for no port, so the result is cut back to kEveryPort.
constexpr Ports AllBut(Ports ports) { return kEveryPort & ~ports; }

constexpr Ports kEndpoints = kEndpoint | kLegacyEndpoint | kIntegratedEndpoint;
// An integrated endpoint and an event collector are part of the root complex and have no link of
// their own, so their link registers are shown as bare values.
constexpr Ports kLinked = AllBut(kIntegratedEndpoint | kEventCollector);
// The print loop compares a row's scope with exactly this mask to know that the fields also need a
// slot. A slot register given some other mask would be explained even where no slot is
// implemented.
constexpr Ports kSlotted = kRootPort | kDownstreamPort;

// Offsets in this file count from the start of the capability, not from the start of configuration
// space.
constexpr Bits kCapabilities = Word(0x02);
constexpr Bits kPortType = kCapabilities.Only(7, 4);
constexpr Bits kSlotImplemented = kCapabilities.Only(8, 8);
// The field holds the width itself, not a code for it: 0x10 means x16. It is passed on as the
// number of lanes, which sets the size of a table in the extended space.
constexpr Bits kMaximumLinkWidth = Dword(0x0C).Only(9, 4);

// Indexed by the port type. The values 2 and 3 name no port but need their entries, or the root
// port would no longer be found at 4.
constexpr const CHAR8* kPortTypes[] = {"PCI Express Endpoint",
                                       "Legacy PCI Express Endpoint",
                                       "Unknown Type",
                                       "Unknonw Type",
                                       "Root Port of PCI Express Root Complex",
                                       "Upstream Port of PCI Express Switch",
                                       "Downstream Port of PCI Express Switch",
                                       "PCI Express to PCI/PCI-X Bridge",
                                       "PCI/PCI-X to PCI Express Bridge",
                                       "Root Complex Integrated Endpoint",
                                       "Root Complex Event Collector",
                                       "Unknown Type"};
// Entry n is 128 << n bytes, so 2 gives 512 and 5 gives 4096. The supported payload, the chosen
// payload and the read request size share this coding.
constexpr const CHAR8* kTransferSizes[] = {"128 bytes",  "256 bytes",  "512 bytes", "1024 bytes",
                                           "2048 bytes", "4096 bytes", "Unknown"};
// The format supplies the rest of the phrase: a set bit prints "8-bit Tag field supported".
constexpr const CHAR8* kTagWidths[] = {"5", "8"};
constexpr const CHAR8* kL0sAcceptable[] = {"Maximum of 64 ns",  "Maximum of 128 ns", "Maximum of 256 ns",
                                           "Maximum of 512 ns", "Maximum of 1 us",   "Maximum of 2 us",
                                           "Maximum of 4 us",   "No limit"};
constexpr const CHAR8* kL1Acceptable[] = {"Maximum of 1 us",  "Maximum of 2 us",  "Maximum of 4 us",  "Maximum of 8 us",
                                          "Maximum of 16 us", "Maximum of 32 us", "Maximum of 64 us", "No limit"};
// The scale multiplies the power limit printed on the line before it. The two are not combined
// here: a value of 0x19 with scale 1 shows as 0x19 and 0.1x, which a reader takes as 25 x 0.1 =
// 2.5 W.
constexpr const CHAR8* kPowerScales[] = {"1.0x", "0.1x", "0.01x", "0.001x"};
// Speeds are coded from 1, so entry 0 has to be a filler. The list for the current speed differs
// only in what it calls the values without a speed.
constexpr const CHAR8* kMaximumSpeeds[] = {"Unknown", "2.5 GT/s", "5.0 GT/s", "8.0 GT/s", "Unknown"};
constexpr const CHAR8* kCurrentSpeeds[] = {"Reserved", "2.5 GT/s", "5.0 GT/s", "8.0 GT/s", "Reserved"};
// The format adds the word "Supported", so entry 0 reads as "Not Supported".
constexpr const CHAR8* kAspmSupport[] = {"Not", "L0s", "L1", "L0s and L1"};
constexpr const CHAR8* kAspmControl[] = {"Disabled", "L0s Entry Enabled", "L1 Entry Enabled",
                                         "L0s and L1 Entry Enabled"};
// A three-bit field has eight values and the list has eight entries, so the open-ended last one
// stands for 7 alone.
constexpr const CHAR8* kL0sExit[] = {"Less than 64ns",
                                     "64ns to less than 128ns",
                                     "128ns to less than 256ns",
                                     "256ns to less than 512ns",
                                     "512ns to less than 1us",
                                     "1us to less than 2us",
                                     "2us-4us",
                                     "More than 4us"};
constexpr const CHAR8* kL1Exit[] = {"Less than 1us",
                                    "1us to less than 2us",
                                    "2us to less than 4us",
                                    "4us to less than 8us",
                                    "8us to less than 16us",
                                    "16us to less than 32us",
                                    "32us-64us",
                                    "More than 64us"};
constexpr const CHAR8* kCompletionBoundaries[] = {"64", "128"};
// Shared by the attention and the power indicator, whose fields are two bits wide and coded alike.
constexpr const CHAR8* kIndicators[] = {"Reserved", "On", "Blink", "Off"};
// The sense is inverted: a clear bit means that the slot has power, and a set bit that it is
// switched off.
constexpr const CHAR8* kSlotPower[] = {"Power On", "Power Off"};
constexpr const CHAR8* kLatchStates[] = {"MRL  Closed", "MRL  Opened"};
constexpr const CHAR8* kPresence[] = {"Slot Empty", "Card Present in slot"};
constexpr const CHAR8* kInterlockStates[] = {"Disengaged", "Engaged"};

// A format with %a needs a list of names, and one with %d or %x prints the number, so a change to
// one side of a row must be matched on the other. %E and %N switch the highlight on and off around
// the value. The empty braces skip the names where a row has a scope but no list.
constexpr Field kCapabilitiesFields[] = {
    {u"  Capability Version(3:0):          %E0x%04x%N\r\n", Range(3, 0)},
    {u"  Device/PortType(7:4):             %E%a%N\r\n", Range(7, 4), kPortTypes},
    {u"  Slot Implemented(8):              %E%d%N\r\n", Bit(8), {}, kSlotted},
    {u"  Interrupt Message Number(13:9):   %E0x%05x%N\r\n", Range(13, 9)},
};

// The acceptable latencies and the function reset apply to endpoints, and the captured power limit
// to an upstream port, which receives it from the slot above. Other ports get the register's value
// without those lines.
constexpr Field kDeviceCapabilities[] = {
    {u"  Max_Payload_Size Supported(2:0):          %E%a%N\r\n", Range(2, 0), kTransferSizes},
    {u"  Phantom Functions Supported(4:3):         %E%d%N\r\n", Range(4, 3)},
    {u"  Extended Tag Field Supported(5):          %E%a-bit Tag field supported%N\r\n", Bit(5), kTagWidths},
    {u"  Endpoint L0s Acceptable Latency(8:6):     %E%a%N\r\n", Range(8, 6), kL0sAcceptable, kEndpoints},
    {u"  Endpoint L1 Acceptable Latency(11:9):     %E%a%N\r\n", Range(11, 9), kL1Acceptable, kEndpoints},
    {u"  Role-based Error Reporting(15):           %E%d%N\r\n", Bit(15)},
    {u"  Captured Slot Power Limit Value(25:18):   %E0x%02x%N\r\n", Range(25, 18), {}, kUpstreamPort},
    {u"  Captured Slot Power Limit Scale(27:26):   %E%a%N\r\n", Range(27, 26), kPowerScales, kUpstreamPort},
    {u"  Function Level Reset Capability(28):      %E%d%N\r\n", Bit(28), {}, kEndpoints},
};

// A value of 0x2810 shows relaxed ordering and no snoop as 1, a payload of 128 bytes (bits 7:5 are
// 0) and a read request of 512 bytes (bits 14:12 are 2). Bit 15 is limited to the bridge to PCI
// because its meaning depends on the type of port.
constexpr Field kDeviceControl[] = {
    {u"  Correctable Error Reporting Enable(0):    %E%d%N\r\n", Bit(0)},
    {u"  Non-Fatal Error Reporting Enable(1):      %E%d%N\r\n", Bit(1)},
    {u"  Fatal Error Reporting Enable(2):          %E%d%N\r\n", Bit(2)},
    {u"  Unsupported Request Reporting Enable(3):  %E%d%N\r\n", Bit(3)},
    {u"  Enable Relaxed Ordering(4):               %E%d%N\r\n", Bit(4)},
    {u"  Max_Payload_Size(7:5):                    %E%a%N\r\n", Range(7, 5), kTransferSizes},
    {u"  Extended Tag Field Enable(8):             %E%d%N\r\n", Bit(8)},
    {u"  Phantom Functions Enable(9):              %E%d%N\r\n", Bit(9)},
    {u"  Auxiliary (AUX) Power PM Enable(10):      %E%d%N\r\n", Bit(10)},
    {u"  Enable No Snoop(11):                      %E%d%N\r\n", Bit(11)},
    {u"  Max_Read_Request_Size(14:12):             %E%a%N\r\n", Range(14, 12), kTransferSizes},
    {u"  Bridge Configuration Retry Enable(15):  %E%d%N\r\n", Bit(15), {}, kBridgeToPci},
};

constexpr Field kDeviceStatus[] = {
    {u"  Correctable Error Detected(0):            %E%d%N\r\n", Bit(0)},
    {u"  Non-Fatal Error Detected(1):              %E%d%N\r\n", Bit(1)},
    {u"  Fatal Error Detected(2):                  %E%d%N\r\n", Bit(2)},
    {u"  Unsupported Request Detected(3):          %E%d%N\r\n", Bit(3)},
    {u"  AUX Power Detected(4):                    %E%d%N\r\n", Bit(4)},
    {u"  Transactions Pending(5):                  %E%d%N\r\n", Bit(5)},
};

// With 0x0C43 in the low bits, the speed is 3 (8.0 GT/s), the width is 4 (x4) and the power
// management value is 3 (L0s and L1).
constexpr Field kLinkCapabilities[] = {
    {u"  Maximum Link Speed(3:0):                            %E%a%N\r\n", Range(3, 0), kMaximumSpeeds},
    {u"  Maximum Link Width(9:4):                            %Ex%d%N\r\n", Range(9, 4)},
    {u"  Active State Power Management Support(11:10):       %E%a Supported%N\r\n", Range(11, 10), kAspmSupport},
    {u"  L0s Exit Latency(14:12):                            %E%a%N\r\n", Range(14, 12), kL0sExit},
    {u"  L1 Exit Latency(17:15):                             %E%a%N\r\n", Range(17, 15), kL1Exit},
    {u"  Clock Power Management(18):                         %E%d%N\r\n", Bit(18)},
    {u"  Surprise Down Error Reporting Capable(19):          %E%d%N\r\n", Bit(19)},
    {u"  Data Link Layer Link Active Reporting Capable(20):  %E%d%N\r\n", Bit(20)},
    {u"  Link Bandwidth Notification Capability(21):         %E%d%N\r\n", Bit(21)},
    {u"  Port Number(31:24):                                 %E0x%02x%N\r\n", Range(31, 24)},
};

// A field's scope narrows that of its row, so a port must be in both. The read completion boundary
// is left out for the two switch ports, and the link disable bit for endpoints, an upstream port
// and the bridge to PCI.
constexpr Field kLinkControl[] = {
    {u"  Active State Power Management Control(1:0):         %E%a%N\r\n", Range(1, 0), kAspmControl},
    {u"  Read Completion Boundary (RCB)(3):                  %E%a byte%N\r\n", Bit(3), kCompletionBoundaries,
     AllBut(kUpstreamPort | kDownstreamPort)},
    {u"  Link Disable(4):                                    %E%d%N\r\n",
     Bit(4),
     {},
     AllBut(kEndpoints | kUpstreamPort | kBridgeToPci)},
    {u"  Common Clock Configuration(6):                      %E%d%N\r\n", Bit(6)},
    {u"  Extended Synch(7):                                  %E%d%N\r\n", Bit(7)},
    {u"  Enable Clock Power Management(8):                   %E%d%N\r\n", Bit(8)},
    {u"  Hardware Autonomous Width Disable(9):               %E%d%N\r\n", Bit(9)},
    {u"  Link Bandwidth Management Interrupt Enable(10):     %E%d%N\r\n", Bit(10)},
    {u"  Link Autonomous Bandwidth Interrupt Enable(11):     %E%d%N\r\n", Bit(11)},
};

// A value of 0x1043 reads as 8.0 GT/s over x4 with the slot clock bit set. The width here is the
// one in use, which may be less than the maximum in the link capabilities.
constexpr Field kLinkStatus[] = {
    {u"  Current Link Speed(3:0):                            %E%a%N\r\n", Range(3, 0), kCurrentSpeeds},
    {u"  Negotiated Link Width(9:4):                         %Ex%d%N\r\n", Range(9, 4)},
    {u"  Link Training(11):                                  %E%d%N\r\n", Bit(11)},
    {u"  Slot Clock Configuration(12):                       %E%d%N\r\n", Bit(12)},
    {u"  Data Link Layer Link Active(13):                    %E%d%N\r\n", Bit(13)},
    {u"  Link Bandwidth Management Status(14):               %E%d%N\r\n", Bit(14)},
    {u"  Link Autonomous Bandwidth Status(15):               %E%d%N\r\n", Bit(15)},
};

// The rows need no scope of their own, because the register's row in the main table already asks
// for a slotted port. The slot number is the top 13 bits: 0x00280000 is slot 5.
constexpr Field kSlotCapabilities[] = {
    {u"  Attention Button Present(0):                        %E%d%N\r\n", Bit(0)},
    {u"  Power Controller Present(1):                        %E%d%N\r\n", Bit(1)},
    {u"  MRL Sensor Present(2):                              %E%d%N\r\n", Bit(2)},
    {u"  Attention Indicator Present(3):                     %E%d%N\r\n", Bit(3)},
    {u"  Power Indicator Present(4):                         %E%d%N\r\n", Bit(4)},
    {u"  Hot-Plug Surprise(5):                               %E%d%N\r\n", Bit(5)},
    {u"  Hot-Plug Capable(6):                                %E%d%N\r\n", Bit(6)},
    {u"  Slot Power Limit Value(14:7):                       %E0x%02x%N\r\n", Range(14, 7)},
    {u"  Slot Power Limit Scale(16:15):                      %E%a%N\r\n", Range(16, 15), kPowerScales},
    {u"  Electromechanical Interlock Present(17):            %E%d%N\r\n", Bit(17)},
    {u"  No Command Completed Support(18):                   %E%d%N\r\n", Bit(18)},
    {u"  Physical Slot Number(31:19):                        %E%d%N\r\n", Range(31, 19)},
};

// A value of 0x01C0 gives an attention indicator that is off (bits 7:6 are 3), a power indicator
// that is on (bits 9:8 are 1) and power on (bit 10 is 0).
constexpr Field kSlotControl[] = {
    {u"  Attention Button Pressed Enable(0):                 %E%d%N\r\n", Bit(0)},
    {u"  Power Fault Detected Enable(1):                     %E%d%N\r\n", Bit(1)},
    {u"  MRL Sensor Changed Enable(2):                       %E%d%N\r\n", Bit(2)},
    {u"  Presence Detect Changed Enable(3):                  %E%d%N\r\n", Bit(3)},
    {u"  Command Completed Interrupt Enable(4):              %E%d%N\r\n", Bit(4)},
    {u"  Hot-Plug Interrupt Enable(5):                       %E%d%N\r\n", Bit(5)},
    {u"  Attention Indicator Control(7:6):                   %E%a%N\r\n", Range(7, 6), kIndicators},
    {u"  Power Indicator Control(9:8):                       %E%a%N\r\n", Range(9, 8), kIndicators},
    {u"  Power Controller Control(10):                       %E%a%N\r\n", Bit(10), kSlotPower},
    {u"  Electromechanical Interlock Control(11):            %E%d%N\r\n", Bit(11)},
    {u"  Data Link Layer State Changed Enable(12):           %E%d%N\r\n", Bit(12)},
};

// Bits 5, 6 and 7 tell the present state and so have names. The others print as 0 or 1.
constexpr Field kSlotStatus[] = {
    {u"  Attention Button Pressed(0):           %E%d%N\r\n", Bit(0)},
    {u"  Power Fault Detected(1):               %E%d%N\r\n", Bit(1)},
    {u"  MRL Sensor Changed(2):                 %E%d%N\r\n", Bit(2)},
    {u"  Presence Detect Changed(3):            %E%d%N\r\n", Bit(3)},
    {u"  Command Completed(4):                  %E%d%N\r\n", Bit(4)},
    {u"  MRL Sensor State(5):                   %E%a%N\r\n", Bit(5), kLatchStates},
    {u"  Presence Detect State(6):              %E%a%N\r\n", Bit(6), kPresence},
    {u"  Electromechanical Interlock Status(7): %EElectromechanical Interlock %a%N\r\n", Bit(7), kInterlockStates},
    {u"  Data Link Layer State Changed(8):      %E%d%N\r\n", Bit(8)},
};

// The last bit here turns on what bit 0 of the root capabilities reports as available.
constexpr Field kRootControl[] = {
    {u"  System Error on Correctable Error Enable(0):  %E%d%N\r\n", Bit(0)},
    {u"  System Error on Non-Fatal Error Enable(1):    %E%d%N\r\n", Bit(1)},
    {u"  System Error on Fatal Error Enable(2):        %E%d%N\r\n", Bit(2)},
    {u"  PME Interrupt Enable(3):                      %E%d%N\r\n", Bit(3)},
    {u"  CRS Software Visibility Enable(4):            %E%d%N\r\n", Bit(4)},
};

constexpr Field kRootCapabilities[] = {
    {u"  CRS Software Visibility(0):                   %E%d%N\r\n", Bit(0)},
};

// The requester ID packs bus, device and function: 0x0300 is bus 3, device 0, function 0.
constexpr Field kRootStatus[] = {
    {u"  PME Requester ID(15:0):                       %E0x%04x%N\r\n", Range(15, 0)},
    {u"  PME Status(16):                               %E%d%N\r\n", Bit(16)},
    {u"  PME Pending(17):                              %E%d%N\r\n", Bit(17)},
};

// The value is shown for every port, and the fields for those of the scope. A scope of kSlotted also needs a slot.
struct PCIE_REGISTER_ROW {
  // Holds the title and the bits of the register. The same bits are used again to find the value
  // that the fields are cut from.
  Register value;
  // Left empty for the capability ID and the next pointer, which have nothing to split up.
  std::span<const Field> fields = {};
  // Tested against the port in PcieExplainCapability. With no bit in common, the fields are left
  // out but the value is still printed.
  Ports scope = kEveryPort;
};

// The rows are printed in this order, which is that of the offsets. The last register ends at 0x20
// + 4 = 0x24, and the buffer in PcieExplainCapability is sized to match, so a later register needs
// a larger buffer too.
constexpr PCIE_REGISTER_ROW kPcieRegisterTable[] = {
    {{msg::kPciExpressId, Byte(0x00)}},
    {{msg::kPciExpressNext, Byte(0x01)}},
    {{msg::kPciExpressCapabilities, kCapabilities}, kCapabilitiesFields},
    {{msg::kPciDeviceCapabilities, Dword(0x04)}, kDeviceCapabilities},
    {{msg::kPciDeviceControl, Word(0x08)}, kDeviceControl},
    {{msg::kPciDeviceStatus, Word(0x0A)}, kDeviceStatus},
    {{msg::kPciLinkCapabilities, Dword(0x0C)}, kLinkCapabilities, kLinked},
    {{msg::kPciLinkControl, Word(0x10)}, kLinkControl, kLinked},
    {{msg::kPciLinkStatus, Word(0x12)}, kLinkStatus, kLinked},
    {{msg::kPciSlotCapabilities, Dword(0x14)}, kSlotCapabilities, kSlotted},
    {{msg::kPciSlotControl, Word(0x18)}, kSlotControl, kSlotted},
    {{msg::kPciSlotStatus, Word(0x1A)}, kSlotStatus, kSlotted},
    {{msg::kPciRootControl, Word(0x1C)}, kRootControl, kRootPort},
    {{msg::kPciRootCapabilities, Word(0x1E)}, kRootCapabilities, kRootPort},
    {{msg::kPciRootStatus, Dword(0x20)}, kRootStatus, kRootPort},
};

}  // namespace

// Copies the capability from the live function, since it may reach beyond the 256 bytes captured
// earlier, and then works from that copy alone. `pointer` is the capability's offset in
// configuration space.
Result<void> PcieExplainCapability(const Inspection& inspection, UINT8 pointer) {
  // Nine dwords cover 0x00 to 0x23, the whole table. They must start as zero because a failed read
  // is ignored below: the port type then reads as 0, an endpoint, and the link width as 0 lanes.
  UINT32 words[9] = {};
  // A bridge may refuse a read that runs past the first 256 bytes; the registers then show as zero.
  Ignore(inspection.function.Read(pointer, words, std::size(words)));
  const Registers image(inspection.call, BytesOf(words));
  // The field is four bits wide, so the shift is at most 15. An upstream port reads as 5 and gives
  // 0x20, which is kUpstreamPort.
  const auto port = static_cast<Ports>(1 << image[kPortType]);

  ShellLibPrint(u"\r\nPci Express device capability structure:\r\n");
  for (const PCIE_REGISTER_ROW& row : kPcieRegisterTable) {
    // Asked before each register, so that a long listing can be broken off between two rows.
    TRY(CheckBreak());
    image.Show(row.value);
    // Slot registers mean something only where the port says that a slot is implemented. Their
    // values are printed even so, and just the fields are held back.
    const bool lacks_slot = row.scope == kSlotted && image[kSlotImplemented] == 0;
    // The scope is applied by masking the port. For an integrated endpoint, 1 << 9 is not in
    // kLinked, so the mask is 0 and no link field matches.
    if (!lacks_slot) image.Explain(row.value.bits, row.fields, port & row.scope);
  }
  // A function with an Express capability goes straight on to its extended space.
  return PcieExplainExtendedSpace(inspection, image[kMaximumLinkWidth]);
}

}  // namespace shell::debug1::pci
