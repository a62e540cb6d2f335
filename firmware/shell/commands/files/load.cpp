// load: loads and starts drivers, and connects them to their devices.

#include "lib/services/loaded_image.h"
#include "lib/services/protocol.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"
#include "shell/core/line/images.h"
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
  Result<LoadedImage> image = LoadImageFile(gImageHandle, TRY(ShellDevicePathFromFilePath(name)));
  if (!image) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kNotAnImage, name);

  const EFI_LOADED_IMAGE_PROTOCOL* record = image->Record().ValueOr(nullptr);
  if (record == nullptr ||
      (record->ImageCodeType != EfiBootServicesCode && record->ImageCodeType != EfiRuntimeServicesCode)) {
    // An exit before the start unloads the image.
    gBS->Exit(image->Release(), EFI_INVALID_PARAMETER, 0, nullptr);
    return call.FailPlain(SHELL_DEVICE_ERROR, msg::kNotADriver, name);
  }
  const void* base = record->ImageBase;
  const EFI_STATUS started = gBS->StartImage(image->Release(), nullptr, nullptr);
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
