// sermode: shows or changes the settings of serial ports.

#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/messages.h"
#include "shell/handles/index.h"
#include "uefi/serial_io.h"

namespace shell::debug1 {
namespace {

constexpr size_t kWordsToSet = 5;
// By EFI_PARITY_TYPE.
constexpr TextView kParityLetters = u"DNEOMS";

// By EFI_STOP_BITS_TYPE.
constexpr struct {
  UINT64 typed;
  TextView shown;
} kStopBits[] = {{0, u"Default"}, {1, u"1"}, {15, u"1.5"}, {2, u"2"}};

Result<EFI_PARITY_TYPE> ParseParity(Invocation& call, TextView word) {
  const size_t parity = word.size() == 1 ? kParityLetters.find(CharUpcase(word[0])) : TextView::npos;
  if (parity == TextView::npos) return call.InvalidArgument(word);
  return static_cast<EFI_PARITY_TYPE>(parity);
}

Result<UINT8> ParseDataBits(Invocation& call, TextView word) {
  const UINT64 bits = TRY(call.Number(word));
  if (bits != 4 && bits != 7 && bits != 8) return call.InvalidArgument(word);
  return static_cast<UINT8>(bits);
}

Result<EFI_STOP_BITS_TYPE> ParseStopBits(Invocation& call, TextView word) {
  const UINT64 bits = TRY(call.Number(word));
  for (size_t i = 0; i < std::size(kStopBits); ++i) {
    if (kStopBits[i].typed == bits) return static_cast<EFI_STOP_BITS_TYPE>(i);
  }
  return call.InvalidArgument(word);
}

// None is no failure: the caller tells what it then lacks.
Result<Vector<EFI_HANDLE>> SerialPorts(Invocation& call) {
  Result<Vector<EFI_HANDLE>> ports = HandlesWith(EFI_SERIAL_IO_PROTOCOL_GUID);
  if (!ports) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoSerialPorts);
  return ports;
}

// Of one port, or else of all.
Result<void> SerModeShowSettings(Invocation& call, std::optional<UINTN> index) {
  Vector<EFI_HANDLE> ports = TRY(SerialPorts(call));
  if (index) ports.EraseIf([chosen = HandleParsingIndexToHandle(*index)](EFI_HANDLE port) { return port != chosen; });
  if (ports.empty()) return call.Fail(SHELL_NOT_FOUND, msg::kNoSuchSerialPort);
  for (EFI_HANDLE port : ports) {
    const auto* serial = FindProtocol<EFI_SERIAL_IO_PROTOCOL>(port);
    if (serial == nullptr) return call.Fail(SHELL_NOT_FOUND, msg::kNoSerialPorts);
    const EFI_SERIAL_IO_MODE& mode = *serial->Mode;
    call.Print(msg::kSerialSettings, HandleParsingHandleToIndex(port), port, mode.BaudRate,
               mode.Parity < kParityLetters.size() ? kParityLetters[mode.Parity] : u'U', mode.DataBits,
               mode.StopBits < std::size(kStopBits) ? kStopBits[mode.StopBits].shown : u"Unknown");
  }
  return {};
}

Result<void> ChangeSettings(Invocation& call, UINTN index) {
  const UINT64 baud_rate = TRY(call.Number(call.Argument(1)));
  const EFI_PARITY_TYPE parity = TRY(ParseParity(call, call.Argument(2)));
  const UINT8 data_bits = TRY(ParseDataBits(call, call.Argument(3)));
  const EFI_STOP_BITS_TYPE stop_bits = TRY(ParseStopBits(call, call.Argument(4)));

  EFI_HANDLE port = HandleParsingIndexToHandle(index);
  auto* serial = TRY(SerialPorts(call)).Contains(port) ? FindProtocol<EFI_SERIAL_IO_PROTOCOL>(port) : nullptr;
  if (serial == nullptr) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNotASerialPort, index);
  const EFI_STATUS status = serial->SetAttributes(serial, baud_rate, serial->Mode->ReceiveFifoDepth,
                                                  serial->Mode->Timeout, parity, data_bits, stop_bits);
  if (status == EFI_INVALID_PARAMETER) return call.Fail(SHELL_UNSUPPORTED, msg::kSerialUnsupported, index);
  if (status == EFI_DEVICE_ERROR) return call.Fail(SHELL_ACCESS_DENIED, msg::kSerialDeviceError, index);
  if (EFI_ERROR(status)) return call.Fail(SHELL_ACCESS_DENIED, msg::kSerialModeNotSet, index);
  call.Print(msg::kSerialModeSet, index);
  return {};
}

Result<void> SerModeCommandMain(Invocation& call) {
  const size_t words = call.Arguments().size();
  if (words == 0) return SerModeShowSettings(call, std::nullopt);
  if (words > 1 && words < kWordsToSet) return call.TooFewArguments();
  const UINTN index = TRY(call.Number(call.Argument(0), true));
  return words == 1 ? SerModeShowSettings(call, index) : ChangeSettings(call, index);
}

}  // namespace

extern constexpr Command kSerMode = {
    .name = u"sermode", .run = SerModeCommandMain, .help = msg::kSermodeHelp, .arguments = AtMost(kWordsToSet)};

}  // namespace shell::debug1
