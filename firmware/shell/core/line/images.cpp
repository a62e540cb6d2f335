#include "shell/core/line/images.h"

#include "lib/base/text.h"
#include "lib/services/loaded_image.h"
#include "lib/services/protocol.h"
#include "shell/core/line/arguments.h"
#include "shell/core/protocol/files.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/state/nesting.h"
#include "shell/core/state/print.h"
#include "shell/core/state/variables.h"
#include "uefi/loaded_image.h"

namespace shell {

Result<LoadedImage> LoadImageFile(EFI_HANDLE parent, DevicePathView path) {
  const Result<File> file = ShellOpenFileByDevicePath(path, EFI_FILE_MODE_READ);
  // No file system, a path that names no file of one (such as a firmware volume's), or a directory: the firmware
  // answers for what it makes of them.
  if (file.Status() == EFI_NOT_FOUND || file.Status() == EFI_UNSUPPORTED) return LoadedImage::Load(false, parent, path);
  if (!file) return Error(file.Status());
  if (TRY(file->Info()).IsDirectory()) return LoadedImage::Load(false, parent, path);
  const Bytes contents = TRY(file->ReadAll());
  return LoadedImage::Load(false, parent, path, contents);
}

Result<EFI_STATUS> ShellExecuteDevicePath(EFI_HANDLE parent, DevicePathView path, TextView command_line,
                                          const CHAR16* const* environment) {
  const NestingLevel level = TRY(NestingLevel::Enter(NestingCost::kImage));
  String load_options = TRY(String::Copy(command_line));
  ArgumentVector arguments = TRY(ShellParamsSplitCommandLine(command_line));
  Result<String> file_name = ShellFilePathFromDevicePath(path);
  if (file_name && arguments.Argc() > 0) arguments.Argv()[0] = file_name->data();

  LoadedImage image = TRY(LoadImageFile(parent, path));
  EFI_LOADED_IMAGE_PROTOCOL* loaded = TRY(image.Record());
  if (loaded->ImageCodeType != EfiLoaderCode) {
    PrintMessage(msg::kNotAnApplication);
    return StatusValue(EFI_UNSUPPORTED);
  }
  loaded->LoadOptions = load_options.data();
  loaded->LoadOptionsSize = static_cast<UINT32>(StrSize(load_options));

  ScopedEnvironment passed;
  TRY(passed.Apply(environment));
  EFI_SHELL_PARAMETERS_PROTOCOL parameters = *gShellInfoObject.NewShellParametersProtocol;
  const ScopedArguments lent(parameters, arguments);
  const InstalledProtocol installed = TRY(InstallProtocol(image.Handle(), parameters));
  NestingProtocol nesting = NestingLevel::Reached();
  const InstalledProtocol installed_nesting = TRY(InstallProtocol(image.Handle(), nesting));

  // The firmware unloads an application when it ends.
  const EFI_STATUS exit_status = gBS->StartImage(image.Release(), nullptr, nullptr);
  Ignore(ShellEnvCacheBuild());
  return StatusValue(exit_status);
}

}  // namespace shell
