// rm: deletes files and directory trees.

#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-q"}};

Result<bool> RmIsValidTarget(const Location& target) { return !target.IsRoot() && !TRY(HoldsCurrentDirectory(target)); }

Result<void> RmCommandMain(Invocation& call) {
  FileList targets;
  for (const TextView word : call.Arguments()) TRY(AddSources(call, targets, word));
  Result<void> outcome;
  for (const EFI_SHELL_FILE_INFO& match : targets) {
    TRY(CheckBreak());
    if (IsDotEntry(match)) continue;
    const Result<Location> target = Location::Find(match.FullName);
    if (!target) return call.FailPlain(SHELL_ACCESS_DENIED, msg::kDeleteCannotOpen, target.Status());
    if (!TRY(RmIsValidTarget(*target)))
      return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kDeleteInvalidTarget, match.FullName);
    // It may have gone with a directory that was named before it.
    if (!target->Exists()) continue;
    const Result<void> deleted = RmDeleteTree(call, *target, call.Has(u"-q") ? Verbosity::kQuiet : Verbosity::kNormal);
    if (outcome) outcome = deleted;
  }
  return outcome;
}

}  // namespace

extern constexpr Command kRm = {
    .name = u"rm", .run = RmCommandMain, .help = msg::kRmHelp, .options = kOptions, .arguments = AtLeast(1)};

}  // namespace shell::level2
