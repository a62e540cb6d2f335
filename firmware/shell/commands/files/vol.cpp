// vol: shows a volume's label and sizes, or changes its label.

#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/volume_info.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-d"}, {u"-n", OptionValue}};
constexpr size_t kLongestLabel = 11;
constexpr TextView kNotInLabels = u"%^*+=[]|:;\"<>?/ ";

Result<void> SetLabel(FileRef root, TextView label) {
  VolumeInfo info = TRY(VolumeInfo::Read(root));
  TRY(info.label.Assign(label));
  return info.Write(root);
}

Result<void> VolShowOrSetLabel(Invocation& call, TextView root_path, std::optional<TextView> label) {
  const Result<ShellFile> root = ShellLibOpenFileByName(root_path, label ? kFileReadWrite : EFI_FILE_MODE_READ);
  if (!root) return call.Fail(SHELL_ACCESS_DENIED, msg::kCannotOpenFile, root_path);
  Result<void> outcome;
  if (label && !SetLabel(*root, *label)) outcome = call.Fail(SHELL_ACCESS_DENIED, msg::kFileAccessError, root_path);

  const Result<VolumeInfo> info = VolumeInfo::Read(*root);
  if (!info) return call.Fail(SHELL_ACCESS_DENIED, msg::kFileAccessError, root_path);
  call.PrintAt(RowStart(), msg::kVolume, info->label, info->fields.ReadOnly ? u"r" : u"rw", info->fields.VolumeSize,
               info->fields.FreeSpace, info->fields.BlockSize);
  return outcome;
}

Result<void> VolCommandMain(Invocation& call) {
  const std::optional<TextView> volume = call.Arguments().empty() ? ShellLibGetCurDir() : call.Argument(0);
  if (!volume) return call.Fail(SHELL_NOT_FOUND, msg::kNoCurrentDirectory);
  if (call.Has(u"-d") && call.Has(u"-n")) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFlagsConflict, u"-d", u"-n");
  const std::optional<TextView> label = call.Has(u"-d") ? u"" : TRY(call.CheckedValue(u"-n"));
  if (label && label->size() > kLongestLabel) return call.Fail(SHELL_INVALID_PARAMETER, msg::kBadValue, *label, u"-n");
  if (label && label->find_first_of(kNotInLabels) != TextView::npos) return call.InvalidArgument(*label);
  return VolShowOrSetLabel(call, TRY(String::Join({Left(*volume, volume->find_first_of(u":\\")), u":\\"})), label);
}

}  // namespace

extern constexpr Command kVol = {
    .name = u"vol", .run = VolCommandMain, .help = msg::kVolHelp, .options = kOptions, .arguments = AtMost(1)};

}  // namespace shell::level2
