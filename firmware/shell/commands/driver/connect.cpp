// connect, disconnect and reconnect: bind drivers to controllers, and unbind them.

#include "lib/services/protocol.h"
#include "lib/shell/numbers.h"
#include "shell/commands/driver/consoles.h"
#include "shell/commands/driver/conventions.h"
#include "uefi/device_path.h"
#include "uefi/driver_model.h"

namespace shell::driver1 {
namespace {

// reconnect's two halves complain under their own names.
constexpr TextView kConnectName = u"connect";
constexpr TextView kDisconnectName = u"disconnect";

constexpr SHELL_OPTION_ROW kConnectOptions[] = {{u"-c"}, {u"-r"}};
constexpr SHELL_OPTION_ROW kDisconnectOptions[] = {{u"-r"}};

bool IsDriver(EFI_HANDLE handle) { return HasProtocol(handle, EFI_DRIVER_BINDING_PROTOCOL_GUID); }

// Without a controller, every handle that has a device path; without a driver, any.
Result<void> Driver1ConnectControllers(Invocation& call, EFI_HANDLE controller, EFI_HANDLE driver) {
  const Vector<EFI_HANDLE> controllers = TRY(controller != nullptr ? Vector<EFI_HANDLE>::Copy({&controller, 1})
                                                                   : HandlesWith(EFI_DEVICE_PATH_PROTOCOL_GUID));
  EFI_HANDLE drivers[] = {driver, nullptr};
  bool is_any_connected = false;
  for (EFI_HANDLE handle : controllers) {
    const EFI_STATUS status =
        gBS->ConnectController(handle, driver != nullptr ? drivers : nullptr, nullptr, call.Has(u"-r"));
    is_any_connected |= !EFI_ERROR(status);
    if (!EFI_ERROR(status) || (controller != nullptr && driver != nullptr)) {
      call.Print(msg::kHandleResult, u"Connect", NumberOf(handle), status);
    }
  }
  if (!is_any_connected) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kNothingConnected);
  return {};
}

Result<void> Driver1ConnectHandles(Invocation& call) {
  // Each word that is no number is named before the command ends.
  Result<void> words;
  for (size_t i = 0; i < 2 && i < call.Arguments().size(); ++i) {
    if (!ShellLibTextToUint64(call.Argument(i), true)) words = HandleArgument(call, i, kConnectName).Status();
  }
  TRY(words);
  EFI_HANDLE first = TRY(HandleArgument(call, 0, kConnectName));
  EFI_HANDLE second = TRY(HandleArgument(call, 1, kConnectName));
  if (second != nullptr && !IsDriver(second)) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kNoSuchHandle, kConnectName, call.Argument(1));
  }
  if (first != nullptr && second == nullptr && IsDriver(first)) std::swap(first, second);
  return Driver1ConnectControllers(call, first, second);
}

Result<void> ConnectCommandMain(Invocation& call) {
  const size_t count = call.Arguments().size();
  if (call.Has(u"-c")) {
    if (count > 0 || call.Has(u"-r")) return call.TooManyArguments();
    return ReconnectConsoles() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
  }
  if (call.Has(u"-r") && count > 1) return call.TooManyArguments();
  return Driver1ConnectHandles(call);
}

Result<void> DisconnectAllControllers() {
  for (EFI_HANDLE handle : TRY(EveryHandle())) gBS->DisconnectController(handle, nullptr, nullptr);
  return {};
}

Result<void> DisconnectCommandMain(Invocation& call) {
  const size_t count = call.Arguments().size();
  if (count > (call.Has(u"-r") ? 0 : 3)) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kTooManyArguments, kDisconnectName);
  }
  if (call.Has(u"-r")) return DisconnectAllControllers();
  if (count == 0) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kTooFewArguments, kDisconnectName);

  EFI_HANDLE controller = TRY(HandleArgument(call, 0, kDisconnectName));
  EFI_HANDLE driver = TRY(HandleArgument(call, 1, kDisconnectName));
  EFI_HANDLE child = TRY(HandleArgument(call, 2, kDisconnectName));
  if (driver != nullptr && !IsDriver(driver)) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kWrongHandle, kDisconnectName, NumberOf(driver),
                          u"driver handle");
  }
  // A handle that goes loses its number.
  const UINTN numbers[] = {NumberOf(controller), NumberOf(driver), NumberOf(child)};
  const EFI_STATUS status = gBS->DisconnectController(controller, driver, child);
  call.Print(msg::kTargetResult, u"Disconnect", numbers[0], numbers[1], numbers[2], status);
  return CommandStatusOf(status);
}

Result<void> ReconnectCommandMain(Invocation& call) {
  TRY(DisconnectCommandMain(call));
  if (call.Has(u"-r")) Ignore(ReconnectConsoles());
  return Driver1ConnectHandles(call);
}

}  // namespace

extern constexpr Command kConnect = {.name = kConnectName,
                                     .run = ConnectCommandMain,
                                     .help = msg::kConnectHelp,
                                     .options = kConnectOptions,
                                     .arguments = AtMost(2)};
extern constexpr Command kDisconnect = {
    .name = kDisconnectName, .run = DisconnectCommandMain, .help = msg::kDisconnectHelp, .options = kDisconnectOptions};
extern constexpr Command kReconnect = {
    .name = u"reconnect", .run = ReconnectCommandMain, .help = msg::kReconnectHelp, .options = kDisconnectOptions};

}  // namespace shell::driver1
