// rm: deletes files and directory trees.

#include "lib/shell/recovery.h"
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
    Result<Location> target = Location::Find(match.FullName);
    if (!target) return call.FailPlain(SHELL_ACCESS_DENIED, msg::kDeleteCannotOpen, target.Status());
    if (!TRY(RmIsValidTarget(*target)))
      return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kDeleteInvalidTarget, match.FullName);
    // A journal of the name that stayed would bring a file back at the next look, so a deletion that it survives
    // would be no deletion.
    const Result<void> seen = SeeToReplacementsFor(TRY(target->OpenVolume()), target->NameOnVolume(), Intent::kRemoval);
    if (!seen) {
      const Result<void> refused = call.FailPlain(SHELL_ACCESS_DENIED, msg::kDeleteError, seen.Status());
      if (outcome) outcome = refused;
      continue;
    }
    // That may have put it back. It may also have gone with a directory that was named before it.
    target = TRY(Location::Find(match.FullName));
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
