// What cp, mv and rm share: their sources and destination, and copying and deleting whole trees.
// Every failure here has been announced, except a break and a refusal by the operator.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"

namespace shell::level2 {

// All arguments but the destination.
std::span<const TextView> SourceWords(const Invocation& call);
// Adds what a word matches.
Result<void> AddSources(Invocation& call, FileList& sources, TextView word);

// Where a match is, if it is still there.
Result<Location> Locate(Invocation& call, const EFI_SHELL_FILE_INFO& match);

// A lone argument goes to the current directory, so there must be one.
Result<void> RequireDestination(Invocation& call);
// The last of several arguments, or else the current directory: the one entry that it matches, or a new name.
// `unreachable` announces a word that leads to no volume.
Result<Location> FindDestination(Invocation& call, FunctionRef<Error(TextView word)> unreachable);
// Where a source goes: into the destination if that is a directory, otherwise in its place.
Result<Location> TargetOf(const Location& source, const Location& destination);

// Asks before something is overwritten, until the operator answers for all.
class OverwriteConsent {
 public:
  explicit OverwriteConsent(bool is_given) : is_given_(is_given) {}

  // False when this one is to be passed over; EFI_ABORTED for "Cancel".
  Result<bool> Ask(Invocation& call);

 private:
  bool is_given_;
};

enum class Verbosity { kNormal, kQuiet };

// Stops at the first failure. An old file goes only when its replacement is whole.
Result<void> CpCopyOneEntry(Invocation& call, const Location& source, const Location& target, OverwriteConsent& consent,
                            Verbosity verbosity);
// Stops at the first failure. Unless quiet, it asks before each directory that is not empty.
Result<void> RmDeleteTree(Invocation& call, const Location& top, Verbosity verbosity);

}  // namespace shell::level2
