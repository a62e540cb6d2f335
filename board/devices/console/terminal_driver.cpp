#include "board/devices/console/terminal_driver.h"

#include <cstring>

#include "board/core/tables.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr UINT32 kDriverVersion = 0x0A;

// The vendor nodes of the board's default console path: its serial port, and the kind of terminal on it. They are
// the board's own, so they live here and not among the standards' declarations.
constexpr EFI_GUID CONSOLE_SERIAL_PORT_DEVICE_PATH_GUID = "d3987d4b-971a-435f-8caf-4967eb627241"_guid;
constexpr EFI_GUID CONSOLE_TERMINAL_TYPE_GUID = "7d916d80-5bb1-458c-a48f-e25fdd51ef94"_guid;

constexpr VENDOR_DEVICE_PATH kTerminalNode{{MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
                                           CONSOLE_TERMINAL_TYPE_GUID};

PathBytes PortPath() {
  return PathBytes()
      .Then(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, VENDOR_DEVICE_PATH{{}, CONSOLE_SERIAL_PORT_DEVICE_PATH_GUID})
      .Then(MESSAGING_DEVICE_PATH, MSG_UART_DP,
            UART_DEVICE_PATH{{}, 0, SerialPort::kDefaultBaudRate, SerialPort::kDefaultDataBits, NoParity, OneStopBit});
}

bool AllowsTerminal(const EFI_DEVICE_PATH_PROTOCOL* remaining_path) {
  if (remaining_path == nullptr || remaining_path->Type == END_DEVICE_PATH_TYPE) return true;
  return std::memcmp(remaining_path, &kTerminalNode.Header, sizeof(kTerminalNode.Header)) == 0 &&
         std::memcmp(remaining_path, &kTerminalNode, sizeof(kTerminalNode)) == 0;
}

}  // namespace

TerminalDriver::TerminalDriver(SerialPort& port, TextInput& input, TextOutput& output)
    : input_(input),
      output_(output),
      port_path_(PortPath()),
      terminal_path_(port_path_.Then(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, kTerminalNode)),
      binding_{{.Supported = Member<&TerminalDriver::Supported>::Call,
                .Start = Member<&TerminalDriver::Start>::Call,
                .Stop = Member<&TerminalDriver::Stop>::Call,
                .Version = kDriverVersion,
                .ImageHandle = gImageHandle,
                .DriverBindingHandle = nullptr},
               this} {
  gBS->InstallMultipleProtocolInterfaces(&port_, &EFI_DEVICE_PATH_PROTOCOL_GUID, port_path_.get(),
                                         &EFI_SERIAL_IO_PROTOCOL_GUID, port.protocol(), nullptr);
  gBS->InstallProtocolInterface(&binding_.DriverBindingHandle, &EFI_DRIVER_BINDING_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                binding_.get());
}

EFI_STATUS TerminalDriver::Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining_path) {
  if (controller != port_ || !AllowsTerminal(remaining_path)) return EFI_UNSUPPORTED;
  const EFI_STATUS status = OpenPort(port_, EFI_OPEN_PROTOCOL_BY_DRIVER);
  return EFI_ERROR(status) ? status : ClosePort(port_);
}

EFI_STATUS TerminalDriver::Start(EFI_HANDLE /*controller*/, const EFI_DEVICE_PATH_PROTOCOL* /*remaining_path*/) {
  if (const EFI_STATUS status = OpenPort(port_, EFI_OPEN_PROTOCOL_BY_DRIVER); EFI_ERROR(status)) return status;
  if (terminal_ == nullptr) CreateTerminal();
  return OpenPort(terminal_, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
}

EFI_STATUS TerminalDriver::Stop(EFI_HANDLE /*controller*/, UINTN child_count, const EFI_HANDLE* /*children*/) {
  return ClosePort(child_count == 0 ? port_ : terminal_);
}

void TerminalDriver::CreateTerminal() {
  gBS->InstallMultipleProtocolInterfaces(&terminal_, &EFI_DEVICE_PATH_PROTOCOL_GUID, terminal_path_.get(),
                                         &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, output_.protocol(),
                                         &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, input_.protocol(),
                                         &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, input_.ex_protocol(), nullptr);
  for (const CHAR16* name : {u"ConInDev", u"ConOutDev", u"ErrOutDev"}) {
    gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                     terminal_path_.size(), terminal_path_.get());
  }

  // Whatever consoles the boot manager has chosen by now stay.
  if (gST->ConIn == input_.protocol()) gST->ConsoleInHandle = terminal_;
  if (gST->ConOut == output_.protocol()) gST->ConsoleOutHandle = terminal_;
  if (gST->StdErr == output_.protocol()) gST->StandardErrorHandle = terminal_;
  SealTable(gST->Hdr);
  input_.OnConnected();
}

EFI_STATUS TerminalDriver::OpenPort(EFI_HANDLE user, UINT32 attributes) {
  void* interface = nullptr;
  return gBS->OpenProtocol(port_, &EFI_SERIAL_IO_PROTOCOL_GUID, &interface, binding_.DriverBindingHandle, user,
                           attributes);
}

EFI_STATUS TerminalDriver::ClosePort(EFI_HANDLE user) {
  return gBS->CloseProtocol(port_, &EFI_SERIAL_IO_PROTOCOL_GUID, binding_.DriverBindingHandle, user);
}

}  // namespace board
