// mv: moves or renames files and directories.

#include "lib/shell/recovery.h"
#include "lib/shell/replace.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"

namespace shell::level2 {
namespace {

// A medium that refuses every write says so only when a file on it is opened for writing.
bool IsOnWriteProtectedMedium(const Location& place) {
  const Result<File> root = place.OpenVolume();
  return root && OpenThroughRecovery(*root, place.NameOnVolume(), kFileReadWrite).Status() == EFI_WRITE_PROTECTED;
}

Result<void> MvIsValidMove(Invocation& call, const Location& source, const Location& destination,
                           const Location& target) {
  if (source.IsRoot() || TRY(HoldsCurrentDirectory(source)))
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kMoveCurrentDirectory);
  if (source.IsReadOnly() || IsOnWriteProtectedMedium(source) || destination.IsReadOnly() || target.IsReadOnly()) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kMoveReadOnly, source.Path());
  }
  // A file moved onto itself, under any spelling, is a rename: the volume respells it, or refuses.
  if (source.Contains(target) && (source.IsDirectory() || !source.IsSameAs(target))) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kMoveIntoItself);
  }
  if (!target.ParentExists()) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoSuchPath, target.Path());
  return {};
}

Result<void> MvRenameInPlace(Invocation& call, const Location& source, const Location& target) {
  const Result<void> moved = MoveOnVolume(source, target);
  if (!moved) return call.Fail(moved.Status(), msg::kStatus, moved.Status());
  return {};
}

// Nothing of the source goes until all of it has been copied, and nothing is copied of a source that can't go for
// good.
Result<void> MvMoveAcrossFileSystems(Invocation& call, const Location& source, const Location& target) {
  const Result<void> seen = SeeToReplacementsFor(TRY(source.OpenVolume()), source.NameOnVolume(), Intent::kRemoval);
  if (!seen) return call.Fail(seen.Status(), msg::kStatus, seen.Status());
  OverwriteConsent given(true);
  TRY(CpCopyOneEntry(call, source, target, given, Verbosity::kQuiet));
  return RmDeleteTree(call, source, Verbosity::kQuiet);
}

EFI_STATUS StatusOfFailedMove(EFI_STATUS status) {
  for (const EFI_STATUS kept : {EFI_SECURITY_VIOLATION, EFI_WRITE_PROTECTED, EFI_OUT_OF_RESOURCES, EFI_DEVICE_ERROR,
                                EFI_ACCESS_DENIED, EFI_ABORTED}) {
    if (status == kept) return status;
  }
  return EFI_INVALID_PARAMETER;
}

Result<void> MoveOne(Invocation& call, const EFI_SHELL_FILE_INFO& match, const Location& destination,
                     OverwriteConsent& consent) {
  TRY(CheckBreak());
  const Location source = TRY(Locate(call, match));
  const Location target = TRY(TargetOf(source, destination));
  TRY(MvIsValidMove(call, source, destination, target));
  call.Print(msg::kMoving, source.Path(), target.Path());
  if (target.Exists() && !source.IsSameAs(target) && !TRY(consent.Ask(call))) return {};
  const Result<void> moved =
      (source.IsOnVolumeOf(target) ? MvRenameInPlace : MvMoveAcrossFileSystems)(call, source, target);
  if (!moved) return StatusOfFailedMove(moved.Status());
  call.Print(msg::kOk);
  return {};
}

// Each source word in its turn: one that matches nothing is told, and the others still move. Several sources go only
// into a directory, so that none of them takes another's place.
Result<void> MvCommandMain(Invocation& call) {
  TRY(RequireDestination(call));
  FirstFailure outcome;
  std::optional<Location> destination;
  OverwriteConsent consent(false);
  for (const TextView word : SourceWords(call)) {
    FileList sources;
    if (const Result<void> added = AddSources(call, sources, word); !added) {
      TRY(outcome.Note(added));
      continue;
    }
    if (!destination) {
      destination = TRY(FindDestination(call, [&call](TextView unreachable) {
        return call.Fail(SHELL_INVALID_PARAMETER,
                         unreachable.contains(u':') ? msg::kNoSuchPath : msg::kNoCurrentDirectory, unreachable);
      }));
    }
    if (!destination->IsDirectory() && (sources.size() > 1 || SourceWords(call).size() > 1)) {
      return call.Fail(SHELL_INVALID_PARAMETER, destination->Exists() ? msg::kDestinationIsFile : msg::kNotADirectory,
                       call.Arguments().back());
    }
    for (const EFI_SHELL_FILE_INFO& match : sources) {
      if (!IsDotEntry(match)) TRY(outcome.Note(MoveOne(call, match, *destination, consent)));
    }
  }
  return outcome.Get();
}

}  // namespace

extern constexpr Command kMv = {.name = u"mv", .run = MvCommandMain, .help = msg::kMvHelp, .arguments = AtLeast(1)};

}  // namespace shell::level2
