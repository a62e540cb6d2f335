// Serial terminals: 16550-type ports, whose settings live in the device paths of the console variables.
#pragma once

#include "bootvane/maintenance/storage.h"
#include "lib/device_path/device_path.h"
#include "uefi/serial_io.h"

namespace bootvane {

// The storage holds rows of these tables.
inline constexpr UINT64 kBaudRateList[] = {115200, 57600, 38400, 19200, 9600, 7200, 4800, 3600, 2400, 2000,
                                           1800,   1200,  600,   300,   150,  134,  110,  75,   50};
inline constexpr UINT8 kDataBitsList[] = {5, 6, 7, 8};
inline constexpr UINT8 kParityList[] = {NoParity, EvenParity, OddParity, MarkParity, SpaceParity};
inline constexpr UINT8 kStopBitsList[] = {OneStopBit, OneFiveStopBits, TwoStopBits};
inline constexpr EFI_GUID kTerminalTypeGuid[] = {EFI_PC_ANSI_GUID, EFI_VT_100_GUID, EFI_VT_100_PLUS_GUID,
                                                 EFI_VT_UTF8_GUID};

// Whether a console's path is that of such a port with one of these terminal types.
bool IsTerminalDevicePath(DeviceNodes path);

struct TerminalSettings {
  UART_DEVICE_PATH uart;
  UINT8 flow_control = 0;
  // A path may carry the node with flow control off.
  bool has_flow_control_node = false;
  UINT8 type = 0;
};

class Terminal {
 public:
  // By their numbers, with the settings that the ports have now.
  static Result<Vector<Terminal>> BmmFindSerialTerminals();

  DeviceNodes Path() const { return path_; }
  // Whether an instance of a console variable is a terminal on this port.
  bool Serves(DeviceNodes instance) const;
  // Takes over the settings of an instance, if it is on this port.
  void Adopt(DeviceNodes instance);

  const TerminalSettings& Settings() const { return settings_; }
  // Both use the storage's fields for terminal `n`. A setting that its table lacks shows as the first row.
  void Read(BmmData& data, size_t n) const;
  Result<TerminalSettings> SettingsFrom(const BmmData& data, size_t n) const;

  Result<DevicePath> ConsolePath(const TerminalSettings& settings) const;

 private:
  DevicePath path_;
  UINT32 number_ = 0;
  TerminalSettings settings_ = {};
};

bool TerminalFieldsDiffer(const BmmData& first, const BmmData& second, size_t n);

}  // namespace bootvane
