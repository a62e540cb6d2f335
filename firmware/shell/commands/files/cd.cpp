// cd: shows or changes the current directory.
#include "lib/base/path.h"
#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/names.h"

namespace shell::level2 {
namespace {

Error NoCurrentDirectory(Invocation& call) { return call.Fail(SHELL_NOT_FOUND, msg::kNoCurrentDirectory); }

Result<void> PrintDirectory(Invocation& call, TextView mapping = {}) {
  const std::optional<TextView> directory = ShellLibGetCurDir(mapping);
  if (!directory) return NoCurrentDirectory(call);
  ShellLibPrint(u"%s\r\n", *directory);
  return {};
}

Result<void> ReportChange(Invocation& call, EFI_STATUS status, TextView path) {
  if (status == EFI_NOT_FOUND) return call.Fail(SHELL_NOT_FOUND, msg::kNoMapping);
  if (EFI_ERROR(status)) return call.Fail(SHELL_NOT_FOUND, msg::kDirectoryNotFound, path);
  return {};
}

Result<void> CheckDirectory(Invocation& call, TextView path) {
  const Result<Location> location = Location::Find(path);
  if (location.Status() == EFI_OUT_OF_RESOURCES) return location.Status();
  if (!location || !location->Exists()) return call.Fail(SHELL_NOT_FOUND, msg::kDirectoryNotFound, path);
  if (!location->IsDirectory()) return call.Fail(SHELL_NOT_FOUND, msg::kNotADirectory, path);
  return {};
}

Result<void> ChangeOnCurrentMapping(Invocation& call, TextView path) {
  if (!ShellLibGetCurDir()) return NoCurrentDirectory(call);
  const String absolute = TRY(AbsolutePath(path));
  // The ways up stay open even when the current directory has gone.
  if (path != u".." && path != u"\\") TRY(CheckDirectory(call, absolute));
  return ReportChange(call, gShellLibProtocol->SetCurDir(nullptr, absolute.CStr()), absolute);
}

// The named mapping does not become the current one.
Result<void> ChangeOnNamedMapping(Invocation& call, TextView path) {
  if (!ShellLibIsDirectory(path)) return call.Fail(SHELL_NOT_FOUND, msg::kNotADirectory, path);
  if (PathOnVolume(path).empty()) return call.Fail(SHELL_NOT_FOUND, msg::kNoMapping);

  const String absolute = TRY(AbsolutePath(path));
  const String mapping = TRY(String::Copy(MappingOf(absolute)));
  const TextView below_root = Mid(PathOnVolume(absolute), 1);
  const EFI_STATUS status = gShellLibProtocol->SetCurDir(mapping.CStr(), CStrOf(below_root));
  TRY(PrintDirectory(call, mapping));
  return ReportChange(call, status, path);
}

Result<void> CdCommandMain(Invocation& call) {
  if (call.Arguments().empty()) return PrintDirectory(call);
  String path = TRY(Level2StripQuotesCopy(call.Argument(0)));
  PathNormalize(path);
  if (path == u".") return {};
  return path.View().contains(u':') ? ChangeOnNamedMapping(call, path) : ChangeOnCurrentMapping(call, path);
}

}  // namespace

extern constexpr Command kCd = {
    .name = u"cd",
    .run = CdCommandMain,
    .help = msg::kCdHelp,
    .arguments = AtMost(1),
};

}  // namespace shell::level2
