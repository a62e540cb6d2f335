// load: loads and starts drivers, and connects them to their devices.

#include "lib/services/protocol.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"
#include "shell/core/protocol/paths.h"
#include "uefi/loaded_image.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-nc"}};

Result<void> LoadConnectAll() {
  for (EFI_HANDLE handle : TRY(EveryHandle())) gBS->ConnectController(handle, nullptr, nullptr, true);
  return {};
}

Result<void> LoadOneImage(Invocation& call, TextView name) {
  EFI_HANDLE image = nullptr;
  const EFI_STATUS loaded =
      gBS->LoadImage(false, gImageHandle, TRY(ShellDevicePathFromFilePath(name)).raw(), nullptr, 0, &image);
  // An image that may not be started has been loaded all the same.
  if (loaded == EFI_SECURITY_VIOLATION) gBS->UnloadImage(image);
  if (EFI_ERROR(loaded)) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kNotAnImage, name);

  const auto* record = FindProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image);
  if (record == nullptr ||
      (record->ImageCodeType != EfiBootServicesCode && record->ImageCodeType != EfiRuntimeServicesCode)) {
    gBS->Exit(image, EFI_INVALID_PARAMETER, 0, nullptr);
    return call.FailPlain(SHELL_DEVICE_ERROR, msg::kNotADriver, name);
  }
  const void* base = record->ImageBase;
  const EFI_STATUS started = gBS->StartImage(image, nullptr, nullptr);
  if (EFI_ERROR(started)) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kStartFailed, name, started);
  call.Print(msg::kLoaded, name, base, started);
  return call.Has(u"-nc") ? Result<void>() : LoadConnectAll();
}

Result<void> LoadCommandMain(Invocation& call) {
  FirstFailure finding;
  FirstFailure loading;
  for (const TextView word : call.Arguments()) {
    FileList files;
    TRY(finding.Note(AddSources(call, files, word)));
    for (const EFI_SHELL_FILE_INFO& file : files) TRY(loading.Note(LoadOneImage(call, file.FullName)));
  }
  TRY(finding.Get());
  return loading.Get();
}

}  // namespace

extern constexpr Command kLoad = {
    .name = u"load", .run = LoadCommandMain, .help = msg::kLoadHelp, .options = kOptions, .arguments = AtLeast(1)};

}  // namespace shell::level2
