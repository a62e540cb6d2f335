#include "shell/commands/debug/pci/classes.h"

#include "lib/shell/print.h"
#include "uefi/pci.h"

namespace shell::debug1 {
namespace {

struct PCI_CLASS_ROW {
  constexpr PCI_CLASS_ROW(UINT8 code, const CHAR8* text) : Code(code), Text(text) {}
  template <size_t kCount>
  constexpr PCI_CLASS_ROW(UINT8 code, const CHAR8* text, const PCI_CLASS_ROW (&lower)[kCount])
      : Code(code), LowerCount(kCount), Text(text), Lower(lower) {}

  UINT8 Code;
  UINT8 LowerCount = 0;
  const CHAR8* Text;
  const PCI_CLASS_ROW* Lower = nullptr;
};

// Of every sub-class that names none.
constexpr PCI_CLASS_ROW kPlainInterfaces[] = {{0x00, ""}};

constexpr PCI_CLASS_ROW kScsiInterfaces[] = {
    {0x00, ""},
    {0x11, "SCSI storage device (SOP using PQI)"},
    {0x12, "SCSI controller (SOP using PQI)"},
    {0x13, "SCSI storage device and controller (SOP using PQI)"},
    {0x21, "SCSI storage device (SOP using NVMe)"},
};
constexpr PCI_CLASS_ROW kIdeInterfaces[] = {
    {0x00, ""},
    {0x01, "OM-primary"},
    {0x02, "PI-primary"},
    {0x03, "OM/PI-primary"},
    {0x04, "OM-secondary"},
    {0x05, "OM-primary, OM-secondary"},
    {0x06, "PI-primary, OM-secondary"},
    {0x07, "OM/PI-primary, OM-secondary"},
    {0x08, "PI-secondary"},
    {0x09, "OM-primary, PI-secondary"},
    {0x0A, "PI-primary, PI-secondary"},
    {0x0B, "OM/PI-primary, PI-secondary"},
    {0x0C, "OM/PI-secondary"},
    {0x0D, "OM-primary, OM/PI-secondary"},
    {0x0E, "PI-primary, OM/PI-secondary"},
    {0x0F, "OM/PI-primary, OM/PI-secondary"},
    {0x80, "Master"},
    {0x81, "Master, OM-primary"},
    {0x82, "Master, PI-primary"},
    {0x83, "Master, OM/PI-primary"},
    {0x84, "Master, OM-secondary"},
    {0x85, "Master, OM-primary, OM-secondary"},
    {0x86, "Master, PI-primary, OM-secondary"},
    {0x87, "Master, OM/PI-primary, OM-secondary"},
    {0x88, "Master, PI-secondary"},
    {0x89, "Master, OM-primary, PI-secondary"},
    {0x8A, "Master, PI-primary, PI-secondary"},
    {0x8B, "Master, OM/PI-primary, PI-secondary"},
    {0x8C, "Master, OM/PI-secondary"},
    {0x8D, "Master, OM-primary, OM/PI-secondary"},
    {0x8E, "Master, PI-primary, OM/PI-secondary"},
    {0x8F, "Master, OM/PI-primary, OM/PI-secondary"},
};
constexpr PCI_CLASS_ROW kAtaInterfaces[] = {
    {0x20, "Single stepping"},
    {0x30, "Continuous operation"},
};
constexpr PCI_CLASS_ROW kSataInterfaces[] = {
    {0x00, ""},
    {0x01, "AHCI"},
    {0x02, "Serial Storage Bus"},
};
constexpr PCI_CLASS_ROW kSasInterfaces[] = {
    {0x00, ""},
    {0x01, "Serial Storage Bus"},
};
constexpr PCI_CLASS_ROW kNvmInterfaces[] = {
    {0x00, ""},
    {0x01, "NVMHCI"},
    {0x02, "NVM Express"},
    {0x03, "NVM Express administrative controller"},
};
constexpr PCI_CLASS_ROW kUfsInterfaces[] = {
    {0x00, ""},
    {0x01, "UFSHCI"},
};
constexpr PCI_CLASS_ROW kVgaInterfaces[] = {
    {0x00, "VGA compatible"},
    {0x01, "8514 compatible"},
};
constexpr PCI_CLASS_ROW kAudioInterfaces[] = {
    {0x00, ""},
    {0x80, "With vendor-specific extensions"},
};
constexpr PCI_CLASS_ROW kCxlInterfaces[] = {
    {0x00, ""},
    {0x10, "CXL 2.0 or later"},
};
constexpr PCI_CLASS_ROW kPciBridgeInterfaces[] = {
    {0x00, ""},
    {0x01, "Subtractive decode"},
};
constexpr PCI_CLASS_ROW kRacewayInterfaces[] = {
    {0x00, "Transparent mode"},
    {0x01, "End-point mode"},
};
constexpr PCI_CLASS_ROW kSemiTransparentInterfaces[] = {
    {0x40, "Primary side faces the host"},
    {0x80, "Secondary side faces the host"},
};
constexpr PCI_CLASS_ROW kSwitchingInterfaces[] = {
    {0x00, "Custom interface"},
    {0x01, "ASI-SIG defined portal"},
};
constexpr PCI_CLASS_ROW kUartInterfaces[] = {
    {0x00, "Generic XT-compatible"}, {0x01, "16450-compatible"}, {0x02, "16550-compatible"}, {0x03, "16650-compatible"},
    {0x04, "16750-compatible"},      {0x05, "16850-compatible"}, {0x06, "16950-compatible"},
};
constexpr PCI_CLASS_ROW kParallelInterfaces[] = {
    {0x00, ""},
    {0x01, "Bi-directional"},
    {0x02, "ECP 1.X-compliant"},
    {0x03, "IEEE 1284 controller"},
    {0xFE, "IEEE 1284 target device"},
};
constexpr PCI_CLASS_ROW kModemInterfaces[] = {
    {0x00, "Generic"},
    {0x01, "Hayes-compatible 16450"},
    {0x02, "Hayes-compatible 16550"},
    {0x03, "Hayes-compatible 16650"},
    {0x04, "Hayes-compatible 16750"},
};
constexpr PCI_CLASS_ROW kPicInterfaces[] = {
    {0x00, "Generic 8259"}, {0x01, "ISA"}, {0x02, "EISA"}, {0x10, "I/O APIC"}, {0x20, "I/O(x) APIC"},
};
constexpr PCI_CLASS_ROW kDmaInterfaces[] = {
    {0x00, "Generic 8237"},
    {0x01, "ISA"},
    {0x02, "EISA"},
};
constexpr PCI_CLASS_ROW kTimerInterfaces[] = {
    {0x00, "Generic 8254"},
    {0x01, "ISA"},
    {0x02, "EISA"},
    {0x03, "High Performance Event Timer"},
};
constexpr PCI_CLASS_ROW kRtcInterfaces[] = {
    {0x00, "Generic"},
    {0x01, "ISA"},
};
constexpr PCI_CLASS_ROW kGameportInterfaces[] = {
    {0x00, "Generic"},
    {0x10, "Legacy"},
};
constexpr PCI_CLASS_ROW kIeee1394Interfaces[] = {
    {0x00, "FireWire"},
    {0x10, "OpenHCI"},
};
constexpr PCI_CLASS_ROW kUsbInterfaces[] = {
    {0x00, "UHCI"},
    {0x10, "OHCI"},
    {0x20, "EHCI"},
    {0x30, "xHCI"},
    {0x40, "USB4 host interface"},
    {0x80, "No specific programming interface"},
    {0xFE, "USB device (not host controller)"},
};
constexpr PCI_CLASS_ROW kIpmiInterfaces[] = {
    {0x00, "SMIC"},
    {0x01, "Keyboard Controller Style"},
    {0x02, "Block Transfer"},
};
constexpr PCI_CLASS_ROW kInfraredInterfaces[] = {
    {0x00, "Consumer IR"},
    {0x10, "UWB radio"},
};
constexpr PCI_CLASS_ROW kI2oInterfaces[] = {
    {0x00, "Message FIFO at offset 40h"},
};

constexpr PCI_CLASS_ROW kPre2Classes[] = {
    {0x00, "All devices other than VGA"},
    {0x01, "VGA-compatible devices"},
};
constexpr PCI_CLASS_ROW kStorageClasses[] = {
    {0x00, "SCSI controller", kScsiInterfaces},
    {0x01, "IDE controller", kIdeInterfaces},
    {0x02, "Floppy disk controller"},
    {0x03, "IPI bus controller"},
    {0x04, "RAID controller"},
    {0x05, "ATA controller with ADMA interface", kAtaInterfaces},
    {0x06, "Serial ATA controller", kSataInterfaces},
    {0x07, "Serial Attached SCSI (SAS) controller", kSasInterfaces},
    {0x08, "Non-volatile memory subsystem", kNvmInterfaces},
    {0x09, "Universal Flash Storage (UFS) controller", kUfsInterfaces},
    {0x80, "Other mass storage controller"},
};
constexpr PCI_CLASS_ROW kNetworkClasses[] = {
    {0x00, "Ethernet controller"},
    {0x01, "Token ring controller"},
    {0x02, "FDDI controller"},
    {0x03, "ATM controller"},
    {0x04, "ISDN controller"},
    {0x05, "WorldFip controller"},
    {0x06, "PICMG 2.14 Multi Computing"},
    {0x07, "InfiniBand controller"},
    {0x08, "Host fabric controller"},
    {0x80, "Other network controller"},
};
constexpr PCI_CLASS_ROW kDisplayClasses[] = {
    {0x00, "VGA/8514 controller", kVgaInterfaces},
    {0x01, "XGA controller"},
    {0x02, "3D controller"},
    {0x80, "Other display controller"},
};
constexpr PCI_CLASS_ROW kMultimediaClasses[] = {
    {0x00, "Video device"},
    {0x01, "Audio device"},
    {0x02, "Computer telephony device"},
    {0x03, "High Definition Audio device", kAudioInterfaces},
    {0x80, "Other multimedia device"},
};
constexpr PCI_CLASS_ROW kMemoryClasses[] = {
    {0x00, "RAM memory controller"},
    {0x01, "Flash memory controller"},
    {0x02, "CXL memory device", kCxlInterfaces},
    {0x80, "Other memory controller"},
};
constexpr PCI_CLASS_ROW kBridgeClasses[] = {
    {0x00, "Host/PCI bridge"},
    {0x01, "PCI/ISA bridge"},
    {0x02, "PCI/EISA bridge"},
    {0x03, "PCI/Micro Channel bridge"},
    {0x04, "PCI/PCI bridge", kPciBridgeInterfaces},
    {0x05, "PCI/PCMCIA bridge"},
    {0x06, "NuBus bridge"},
    {0x07, "CardBus bridge"},
    {0x08, "RACEway bridge", kRacewayInterfaces},
    {0x09, "Semi-transparent PCI/PCI bridge", kSemiTransparentInterfaces},
    {0x0A, "InfiniBand/PCI host bridge"},
    {0x0B, "Advanced Switching/PCI host bridge", kSwitchingInterfaces},
    {0x80, "Other bridge device"},
};
constexpr PCI_CLASS_ROW kCommunicationClasses[] = {
    {0x00, "Serial controller", kUartInterfaces}, {0x01, "Parallel port", kParallelInterfaces},
    {0x02, "Multiport serial controller"},        {0x03, "Modem", kModemInterfaces},
    {0x04, "GPIB (IEEE 488.1/2) controller"},     {0x05, "Smart Card"},
    {0x80, "Other communications device"},
};
constexpr PCI_CLASS_ROW kPeripheralClasses[] = {
    {0x00, "Interrupt controller", kPicInterfaces},
    {0x01, "DMA controller", kDmaInterfaces},
    {0x02, "System timer", kTimerInterfaces},
    {0x03, "RTC controller", kRtcInterfaces},
    {0x04, "Generic PCI Hot-Plug controller"},
    {0x05, "SD Host controller"},
    {0x06, "IOMMU"},
    {0x07, "Root Complex Event Collector"},
    {0x80, "Other system peripheral"},
};
constexpr PCI_CLASS_ROW kInputClasses[] = {
    {0x00, "Keyboard controller"},
    {0x01, "Digitizer (pen)"},
    {0x02, "Mouse controller"},
    {0x03, "Scanner controller"},
    {0x04, "Gameport controller", kGameportInterfaces},
    {0x80, "Other input controller"},
};
constexpr PCI_CLASS_ROW kDockingClasses[] = {
    {0x00, "Generic docking station"},
    {0x80, "Other type of docking station"},
};
constexpr PCI_CLASS_ROW kProcessorClasses[] = {
    {0x00, "386"},     {0x01, "486"},  {0x02, "Pentium"},      {0x10, "Alpha"},
    {0x20, "PowerPC"}, {0x30, "MIPS"}, {0x40, "Co-processor"}, {0x80, "Other processor"},
};
constexpr PCI_CLASS_ROW kSerialBusClasses[] = {
    {0x00, "IEEE 1394", kIeee1394Interfaces},
    {0x01, "ACCESS.bus"},
    {0x02, "SSA"},
    {0x03, "USB", kUsbInterfaces},
    {0x04, "Fibre Channel"},
    {0x05, "System Management Bus"},
    {0x06, "InfiniBand"},
    {0x07, "IPMI", kIpmiInterfaces},
    {0x08, "SERCOS Interface Standard (IEC 61491)"},
    {0x09, "CANbus"},
    {0x0A, "MIPI I3C host controller"},
    {0x80, "Other serial bus controller"},
};
constexpr PCI_CLASS_ROW kWirelessClasses[] = {
    {0x00, "iRDA compatible controller"},
    {0x01, "Infrared controller", kInfraredInterfaces},
    {0x10, "RF controller"},
    {0x11, "Bluetooth"},
    {0x12, "Broadband"},
    {0x20, "Ethernet (802.11a - 5 GHz)"},
    {0x21, "Ethernet (802.11b - 2.4 GHz)"},
    {0x40, "Cellular controller/modem"},
    {0x41, "Cellular controller/modem plus Ethernet (802.11)"},
    {0x80, "Other type of wireless controller"},
};
constexpr PCI_CLASS_ROW kIntelligentIoClasses[] = {
    {0x00, "I2O Architecture", kI2oInterfaces},
};
constexpr PCI_CLASS_ROW kSatelliteClasses[] = {
    {0x01, "TV"}, {0x02, "Audio"}, {0x03, "Voice"}, {0x04, "Data"}, {0x80, "Other satellite communication controller"},
};
constexpr PCI_CLASS_ROW kEncryptionClasses[] = {
    {0x00, "Network and computing encryption/decryption"},
    {0x10, "Entertainment encryption/decryption"},
    {0x80, "Other encryption/decryption controller"},
};
constexpr PCI_CLASS_ROW kAcquisitionClasses[] = {
    {0x00, "DPIO modules"},
    {0x01, "Performance counters"},
    {0x10, "Communications synchronization plus time and frequency test/measurement"},
    {0x20, "Management card"},
    {0x80, "Other data acquisition/signal processing controller"},
};
constexpr PCI_CLASS_ROW kAcceleratorClasses[] = {
    {0x00, "Processing accelerator"},
    {0x01, "SDXI controller"},
};
constexpr PCI_CLASS_ROW kInstrumentationClasses[] = {
    {0x00, "Non-essential instrumentation function"},
};

constexpr PCI_CLASS_ROW kPciClassTable[] = {
    {0x00, "Pre 2.0 device", kPre2Classes},
    {0x01, "Mass Storage Controller", kStorageClasses},
    {0x02, "Network Controller", kNetworkClasses},
    {0x03, "Display Controller", kDisplayClasses},
    {0x04, "Multimedia Device", kMultimediaClasses},
    {0x05, "Memory Controller", kMemoryClasses},
    {0x06, "Bridge Device", kBridgeClasses},
    {0x07, "Simple Communications Controllers", kCommunicationClasses},
    {0x08, "Base System Peripherals", kPeripheralClasses},
    {0x09, "Input Devices", kInputClasses},
    {0x0A, "Docking Stations", kDockingClasses},
    {0x0B, "Processors", kProcessorClasses},
    {0x0C, "Serial Bus Controllers", kSerialBusClasses},
    {0x0D, "Wireless Controllers", kWirelessClasses},
    {0x0E, "Intelligent I/O Controllers", kIntelligentIoClasses},
    {0x0F, "Satellite Communications Controllers", kSatelliteClasses},
    {0x10, "Encryption/Decryption Controllers", kEncryptionClasses},
    {0x11, "Data Acquisition and Signal Processing Controllers", kAcquisitionClasses},
    {0x12, "Processing Accelerators", kAcceleratorClasses},
    {0x13, "Non-Essential Instrumentation", kInstrumentationClasses},
    {0xFF, "Device does not fit in any defined classes"},
};

constexpr PCI_CLASS_ROW kUndefined = {0, "UNDEFINED"};

const PCI_CLASS_ROW& FindRow(std::span<const PCI_CLASS_ROW> rows, UINT32 code) {
  for (const PCI_CLASS_ROW& row : rows) {
    if (row.Code == static_cast<UINT8>(code)) return row;
  }
  return kUndefined;
}

}  // namespace

PCI_CLASS_TEXTS PciClassTextLookup(UINT32 class_code) {
  const PCI_CLASS_ROW& base = FindRow(kPciClassTable, class_code >> 16);
  const PCI_CLASS_ROW& sub_class = FindRow({base.Lower, base.LowerCount}, class_code >> 8);
  std::span<const PCI_CLASS_ROW> interfaces(sub_class.Lower, sub_class.LowerCount);
  if (interfaces.empty() && &sub_class != &kUndefined) interfaces = kPlainInterfaces;
  return {base.Text, sub_class.Text, FindRow(interfaces, class_code).Text};
}

void PciPrintClassText(ByteSpan header, bool include_interface) {
  const ByteSpan code = header.subspan(PCI_CLASSCODE_OFFSET);
  const PCI_CLASS_TEXTS texts = PciClassTextLookup(code[2] << 16 | code[1] << 8 | code[0]);
  ShellLibPrint(include_interface ? u"%a - %a - %a" : u"%a - %a", texts.base, texts.sub_class, texts.interface);
}

}  // namespace shell::debug1
