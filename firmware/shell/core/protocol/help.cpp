#include "shell/core/protocol/help.h"

#include "lib/base/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/hii/strings.h"
#include "lib/services/loaded_image.h"
#include "lib/services/protocol.h"
#include "lib/shell/files.h"
#include "lib/shell/line_reader.h"
#include "shell/core/line/images.h"
#include "shell/core/protocol/files.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/core_state.h"

namespace shell {
namespace {

constexpr TextView kPageExtension = u".man";
constexpr TextView kImageExtension = u".efi";

// The device that an image's strings are registered under while they are searched.
struct [[gnu::packed]] HelpDevicePath {
  VENDOR_DEVICE_PATH vendor;
  EFI_DEVICE_PATH_PROTOCOL end;
};
constexpr HelpDevicePath kManPageHiiDevicePath = {
    .vendor = {.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
               .Guid = "f62ccd0c-2449-453c-8acb-8cc57cf02a97"_guid},
    .end = kEndEntireNode,
};

TextView WithoutPageExtension(TextView name) {
  return name.ends_with(kPageExtension) ? Left(name, name.size() - kPageExtension.size()) : name;
}

Result<String> ManPageFileName(TextView name) { return String::Join({WithoutPageExtension(name), kPageExtension}); }

Result<String> ManPageImageName(TextView name) {
  if (name.ends_with(kImageExtension)) return String::Copy(name);
  return String::Join({WithoutPageExtension(name), kImageExtension});
}

Result<DevicePath> FindOnPath(TextView name) { return ShellDevicePathFromFilePath(TRY(ShellLibFindFileOnPath(name))); }

Result<File> ManPageOpenOnPath(TextView name) {
  return ShellOpenFileByDevicePath(TRY(FindOnPath(name)), EFI_FILE_MODE_READ);
}

Result<File> OpenBesideShell(TextView name) {
  const DevicePath path = TRY(DevPathAppendNode(gShellInfoObject.ImageDevicePath, TRY(DeviceNode::ForFile(name))));
  return ShellOpenFileByDevicePath(path, EFI_FILE_MODE_READ);
}

Result<String> HelpFromFile(TextView name, TextView command, SectionList sections) {
  Result<File> on_path = ManPageOpenOnPath(name);
  const File file = on_path ? *std::move(on_path) : TRY(OpenBesideShell(name));
  String text;
  LineReader reader(file);
  while (const std::optional<TextView> line = TRY(reader.Next())) {
    TRY(text.Append(*line));
    TRY(text.Append(u'\n'));
  }
  return ManPageFileSections(text, command, sections);
}

Result<String> HelpFromImage(TextView name, TextView command, SectionList sections) {
  constexpr EFI_STRING_ID kLastStringId = 0xFFFE;
  const LoadedImage image = TRY(LoadImageFile(gImageHandle, TRY(FindOnPath(name))));
  const auto* packages = TRY(HandleProtocol<EFI_HII_PACKAGE_LIST_PROTOCOL>(image.Handle()));
  const InstalledProtocol device =
      TRY(InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, &kManPageHiiDevicePath));
  EFI_HII_HANDLE handle = nullptr;
  TRY(gHiiDatabaseProtocol->NewPackageList(gHiiDatabaseProtocol, packages, device.Handle(), &handle));
  const HiiRegistration registration(handle);

  for (EFI_STRING_ID id = 1; id <= kLastStringId; ++id) {
    if (Result<String> help = ManPageBufferSections(TRY(HiiStringGet(handle, id)), command, sections)) return help;
  }
  return Error(EFI_NOT_FOUND);
}

Result<String> ManPageGetHelp(TextView file_name, TextView command, SectionList sections) {
  if (const Result<String> page = ShellCommandHelpText(command)) return ManPageBufferSections(*page, command, sections);
  if (Result<String> help = HelpFromFile(TRY(ManPageFileName(file_name)), command, sections)) return help;
  return HelpFromImage(TRY(ManPageImageName(file_name)), command, sections);
}

}  // namespace

Result<String> ShellGetHelpText(TextView command, SectionList sections) {
  if (const std::optional<TextView> file_name = ShellCommandManFileName(command)) {
    return ManPageGetHelp(*file_name, command, sections);
  }
  if (command.size() > kImageExtension.size() && EndsWithNoCase(command, kImageExtension)) {
    command.remove_suffix(kImageExtension.size());
  }
  return ManPageGetHelp(command, command, sections);
}

}  // namespace shell
