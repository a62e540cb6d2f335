#include "bootvane/maintenance/terminals.h"

#include "lib/base/sort.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

template <typename T, size_t kRows>
std::optional<UINT8> RowOf(const T (&table)[kRows], std::type_identity_t<T> value) {
  for (size_t row = 0; row < kRows; ++row) {
    if (table[row] == value) return static_cast<UINT8>(row);
  }
  return std::nullopt;
}

template <typename T, size_t kRows>
Result<T> ValueAt(const T (&table)[kRows], UINT8 row) {
  if (row >= kRows) return Error(EFI_INVALID_PARAMETER);
  return table[row];
}

// What stands before the first UART node; nothing if there is none.
DeviceNodes PortOf(DeviceNodes path) {
  const std::optional<DeviceNodeView> uart = path.Find<UART_DEVICE_PATH>();
  return uart ? path.Before(*uart) : DeviceNodes();
}

// None unless the port is of the 16550 type.
std::optional<UINT32> PortNumberOf(DeviceNodes path) {
  constexpr UINT32 kSerialPortId = EISA_PNP_ID(0x0501);
  const auto* port = PortOf(path).Last().As<ACPI_HID_DEVICE_PATH>();
  return port != nullptr && port->HID == kSerialPortId ? std::optional<UINT32>(+port->UID) : std::nullopt;
}

std::optional<EFI_GUID> VendorOf(DeviceNodeView node) {
  const auto* vendor = node.As<VENDOR_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP);
  return vendor != nullptr ? std::optional(*ReadAt<EFI_GUID>(node.data())) : std::nullopt;
}

std::optional<UINT8> TerminalTypeOf(DeviceNodes path) {
  const std::optional<EFI_GUID> vendor = VendorOf(path.Last());
  return vendor ? RowOf(kTerminalTypeGuid, *vendor) : std::nullopt;
}

std::optional<UINT8> FlowControlOf(DeviceNodes path) {
  for (const DeviceNodeView node : path) {
    const auto* flow = node.As<UART_FLOW_CONTROL_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP);
    if (flow != nullptr && VendorOf(node) == DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL) {
      return static_cast<UINT8>(flow->FlowControlMap);
    }
  }
  return std::nullopt;
}

TerminalSettings SettingsOfPort(EFI_SERIAL_IO_PROTOCOL& port, DeviceNodes path) {
  TerminalSettings settings = {.uart = MakeNode<UART_DEVICE_PATH>()};
  settings.uart.BaudRate = port.Mode->BaudRate;
  settings.uart.DataBits = static_cast<UINT8>(port.Mode->DataBits);
  settings.uart.Parity = static_cast<UINT8>(port.Mode->Parity);
  settings.uart.StopBits = static_cast<UINT8>(port.Mode->StopBits);
  UINT32 control = 0;
  if (!EFI_ERROR(port.GetControl(&port, &control)) && (control & EFI_SERIAL_HARDWARE_FLOW_CONTROL_ENABLE) != 0) {
    settings.flow_control = UART_FLOW_CONTROL_HARDWARE;
  }
  settings.has_flow_control_node = FlowControlOf(path).has_value();
  return settings;
}

}  // namespace

bool IsTerminalDevicePath(DeviceNodes path) { return PortNumberOf(path) && TerminalTypeOf(path); }

Result<Vector<Terminal>> Terminal::BmmFindSerialTerminals() {
  Vector<Terminal> terminals;
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_SERIAL_IO_PROTOCOL_GUID))) {
    const DevicePathView path = DevPathOfHandle(handle).ValueOr({});
    const std::optional<UINT32> number = PortNumberOf(path);
    if (!number) continue;
    Terminal terminal;
    terminal.path_ = TRY(DevPathDuplicate(path));
    terminal.number_ = *number;
    terminal.settings_ = SettingsOfPort(*TRY(HandleProtocol<EFI_SERIAL_IO_PROTOCOL>(handle)), path);
    TRY(terminals.Append(std::move(terminal)));
  }
  Sort(terminals, [](const Terminal& first, const Terminal& second) { return first.number_ < second.number_; });
  return terminals;
}

bool Terminal::Serves(DeviceNodes instance) const {
  return PortOf(instance) == PortOf(path_) && IsTerminalDevicePath(instance);
}

void Terminal::Adopt(DeviceNodes instance) {
  const std::optional<DeviceNodeView> uart = instance.Find<UART_DEVICE_PATH>();
  if (!uart || PortOf(instance) != PortOf(path_)) return;
  const EFI_DEVICE_PATH_PROTOCOL header = settings_.uart.Header;
  settings_.uart = *uart->As<UART_DEVICE_PATH>();
  settings_.uart.Header = header;
  const std::optional<UINT8> flow_control = FlowControlOf(instance);
  settings_.flow_control = flow_control.value_or(0);
  settings_.has_flow_control_node |= flow_control.has_value();
  settings_.type = TerminalTypeOf(instance).value_or(settings_.type);
}

void Terminal::Read(BmmData& data, size_t n) const {
  data.COMBaudRate[n] = RowOf(kBaudRateList, settings_.uart.BaudRate).value_or(0);
  data.COMDataRate[n] = RowOf(kDataBitsList, settings_.uart.DataBits).value_or(0);
  data.COMStopBits[n] = RowOf(kStopBitsList, settings_.uart.StopBits).value_or(0);
  data.COMParity[n] = RowOf(kParityList, settings_.uart.Parity).value_or(0);
  data.COMTerminal[n] = settings_.type;
  data.COMFlowCtrl[n] = settings_.flow_control;
}

Result<TerminalSettings> Terminal::SettingsFrom(const BmmData& data, size_t n) const {
  TerminalSettings settings = settings_;
  settings.uart.BaudRate = TRY(ValueAt(kBaudRateList, data.COMBaudRate[n]));
  settings.uart.DataBits = TRY(ValueAt(kDataBitsList, data.COMDataRate[n]));
  settings.uart.StopBits = TRY(ValueAt(kStopBitsList, data.COMStopBits[n]));
  settings.uart.Parity = TRY(ValueAt(kParityList, data.COMParity[n]));
  settings.type = data.COMTerminal[n];
  settings.flow_control = data.COMFlowCtrl[n];
  return settings;
}

Result<DevicePath> Terminal::ConsolePath(const TerminalSettings& settings) const {
  DevicePath path = TRY(DevPathAppendNode(PortOf(path_), settings.uart));
  if (settings.has_flow_control_node || settings.flow_control != 0) {
    auto flow = MakeNode<UART_FLOW_CONTROL_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP);
    flow.Guid = DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL;
    flow.FlowControlMap = settings.flow_control;
    TRY(path.Append(flow));
  }
  auto type = MakeNode<VENDOR_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP);
  type.Guid = TRY(ValueAt(kTerminalTypeGuid, settings.type));
  TRY(path.Append(type));
  return path;
}

bool TerminalFieldsDiffer(const BmmData& first, const BmmData& second, size_t n) {
  for (const auto field : {&BmmData::COMBaudRate, &BmmData::COMDataRate, &BmmData::COMStopBits, &BmmData::COMParity,
                           &BmmData::COMTerminal, &BmmData::COMFlowCtrl}) {
    if ((first.*field)[n] != (second.*field)[n]) return true;
  }
  return false;
}

}  // namespace bootvane
