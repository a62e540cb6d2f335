// cp: copies files and directory trees.

#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-r"}, {u"-q"}};

// What can be told before anything is copied.
Result<void> CheckSources(Invocation& call, const FileList& sources, const Location& destination) {
  const auto not_a_directory = [&] {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kNotADirectory, call.Arguments().back());
  };
  if (destination.IsReadOnly()) return call.Fail(SHELL_ACCESS_DENIED, msg::kDestinationReadOnly);
  if (!destination.IsDirectory() && sources.size() != 1) return not_a_directory();
  for (const EFI_SHELL_FILE_INFO& source : sources) {
    if (IsDotEntry(source) || (source.Info->Attribute & EFI_FILE_DIRECTORY) == 0) continue;
    if (!call.Has(u"-r")) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNeedsRecursion);
    if (!destination.IsDirectory()) return not_a_directory();
  }
  return {};
}

Result<void> CheckTarget(Invocation& call, const Location& source, const Location& target) {
  if (!target.ParentExists()) return call.Fail(SHELL_DEVICE_ERROR, msg::kNoSuchPath, target.Path());
  if (source.IsDirectory() && target.Contains(source))
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kDestinationIsParent);
  if (source.Contains(target)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kSameFile);
  return {};
}

Result<void> CpCopyList(Invocation& call, const FileList& sources, const Location& destination) {
  const bool is_silent = IsScriptRunning() || call.Has(u"-q");
  OverwriteConsent consent(is_silent);
  for (const EFI_SHELL_FILE_INFO& match : sources) {
    if (IsDotEntry(match)) continue;
    const Location source = TRY(Locate(call, match));
    const Location target = TRY(TargetOf(source, destination));
    TRY(CheckTarget(call, source, target));
    TRY(CpCopyOneEntry(call, source, target, consent, is_silent ? Verbosity::kQuiet : Verbosity::kNormal));
  }
  call.Print(msg::kOk);
  return {};
}

Result<void> CpCommandMain(Invocation& call) {
  TRY(RequireDestination(call));
  FileList sources;
  for (const TextView word : SourceWords(call)) TRY(AddSources(call, sources, word));
  const Location destination = TRY(FindDestination(call, [&call](TextView word) {
    return word.contains(u':') ? call.Fail(SHELL_DEVICE_ERROR, msg::kNoSuchPath, word)
                               : call.Fail(SHELL_INVALID_PARAMETER, msg::kDirectoryNotFound, word);
  }));
  TRY(CheckSources(call, sources, destination));
  return CpCopyList(call, sources, destination);
}

}  // namespace

extern constexpr Command kCp = {
    .name = u"cp", .run = CpCommandMain, .help = msg::kCpHelp, .options = kOptions, .arguments = AtLeast(1)};

}  // namespace shell::level2
