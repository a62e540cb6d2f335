#include "shell/commands/files/transfer.h"

#include "lib/shell/chunks.h"
#include "lib/shell/recovery.h"
#include "lib/shell/replace.h"
#include "lib/shell/tree.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/names.h"
#include "shell/commands/files/volume_info.h"

namespace shell::level2 {
namespace {

bool MakeDirectoryAt(const Location& place) {
  const Result<File> root = place.OpenVolume();
  return root && OpenDirectory(*root, place.NameOnVolume(), kFileCreate).Ok();
}

class TreeCopier final : public TreeVisitor {
 public:
  TreeCopier(Invocation& call, const Location& target, OverwriteConsent& consent, Verbosity verbosity)
      : call_(call), target_(target), consent_(consent), verbosity_(verbosity) {}

  Result<Step> Enter(const TreeEntry& entry) override {
    const String path =
        TRY(entry.relative.empty() ? String::Copy(target_.Path()) : JoinPath(target_.Path(), entry.relative));
    if (verbosity_ == Verbosity::kNormal) call_.Print(msg::kCopying, entry.path, path);
    const Result<Location> target = Location::Find(path);
    if (!target) return call_.Fail(target.Status(), msg::kFileError, path, target.Status());
    if (target->Exists() && !TRY(consent_.Ask(call_))) return Step::kSkip;
    TRY(entry.info.IsDirectory() ? MakeDirectory(*target) : CopyFile(entry, path));
    return Step::kDescend;
  }

  Result<void> Unreadable(const TreeEntry& entry, EFI_STATUS status) override {
    return call_.Fail(status, msg::kReadError, entry.path);
  }

 private:
  Result<void> MakeDirectory(const Location& target) {
    if (target.Exists() ? target.IsDirectory() : MakeDirectoryAt(target)) return {};
    return call_.Fail(SHELL_ACCESS_DENIED, msg::kCannotCreateDirectory, target.Path());
  }

  Result<void> CopyFile(const TreeEntry& entry, TextView path) {
    const Result<File> source = entry.OpenWhole();
    if (!source) return call_.Fail(SHELL_ACCESS_DENIED, msg::kCannotOpenSource, entry.path);
    Result<FileReplacement> copy = FileReplacement::Begin(path);
    if (copy.Status() == EFI_VOLUME_FULL) return call_.Fail(SHELL_VOLUME_FULL, msg::kNoCapacity);
    if (!copy) return call_.Fail(SHELL_ACCESS_DENIED, msg::kCannotCreateFile, path);
    if (FreeSpace(copy->Contents()).ValueOr(UINT64_MAX) < entry.info->FileSize)
      return call_.Fail(SHELL_VOLUME_FULL, msg::kNoCapacity);

    Result<void> written;
    const Result<void> read = ForEachChunk(*source, [&](ByteSpan chunk) {
      written = copy->Write(chunk);
      return written ? CheckBreak() : written;
    });
    TRY(CheckBreak());
    if (written && !read) return call_.Fail(read.Status(), msg::kReadError, entry.path);
    if (written) written = copy->Commit();
    if (!written) return call_.Fail(written.Status(), msg::kWriteError, path);
    return {};
  }

  Invocation& call_;
  const Location& target_;
  OverwriteConsent& consent_;
  Verbosity verbosity_;
};

class TreeDeleter final : public TreeVisitor {
 public:
  TreeDeleter(Invocation& call, Verbosity verbosity) : call_(call), is_quiet_(verbosity == Verbosity::kQuiet) {}

  Result<Step> Enter(const TreeEntry& entry) override {
    if (entry.info.IsReadOnly()) return call_.Fail(SHELL_ACCESS_DENIED, msg::kIsReadOnly, entry.path);
    if (is_quiet_ || !entry.info.IsDirectory()) return Step::kDescend;
    const Result<File> directory = entry.OpenWhole();
    if (directory && IsDirectoryEmpty(*directory).ValueOr(false)) return Step::kDescend;
    call_.Print(msg::kRemoveSubtree, entry.path);
    if (ShellLibPromptUser(PromptYesNo).ValueOr(PromptAnswerNo) != PromptAnswerYes) return Error(EFI_ABORTED);
    return Step::kDescend;
  }

  // A file goes only where no journal of its name stays, since one that stayed could bring it back at the next look.
  Result<void> Leave(const TreeEntry& entry) override {
    Result<File> file = entry.OpenWhole(kFileReadWrite, Intent::kRemoval);
    if (!file) return call_.FailPlain(SHELL_ACCESS_DENIED, msg::kDeleteCannotOpen, file.Status());
    if (!is_quiet_) call_.Print(msg::kDeleting, entry.path);
    if (const Result<void> deleted = file->Delete(); !deleted) {
      return call_.FailPlain(SHELL_ACCESS_DENIED, msg::kDeleteError, deleted.Status());
    }
    if (!is_quiet_) call_.Print(msg::kDeleted);
    return {};
  }

  Result<void> Unreadable(const TreeEntry& /*entry*/, EFI_STATUS status) override {
    return call_.FailPlain(SHELL_DEVICE_ERROR, msg::kDeleteError, status);
  }

 private:
  Invocation& call_;
  bool is_quiet_;
};

}  // namespace

std::span<const TextView> SourceWords(const Invocation& call) {
  return call.Arguments().size() > 1 ? call.Arguments().first(call.Arguments().size() - 1) : call.Arguments();
}

Result<void> AddSources(Invocation& call, FileList& sources, TextView word) {
  const Result<void> added = sources.Add(word);
  if (added || added.Status() == EFI_OUT_OF_RESOURCES) return added;
  return call.Fail(SHELL_NOT_FOUND, msg::kFileNotFound, word);
}

Result<Location> Locate(Invocation& call, const EFI_SHELL_FILE_INFO& match) {
  Result<Location> place = Location::Find(match.FullName);
  if (!place) return call.Fail(place.Status(), msg::kFileError, match.FullName, place.Status());
  if (!place->Exists()) return call.Fail(SHELL_NOT_FOUND, msg::kFileNotFound, match.FullName);
  return place;
}

Result<void> RequireDestination(Invocation& call) {
  if (call.Arguments().size() > 1 || ShellLibGetCurDir()) return {};
  return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoCurrentDirectory);
}

Result<Location> FindDestination(Invocation& call, FunctionRef<Error(TextView word)> unreachable) {
  const String word = TRY(Level2StripQuotesCopy(call.Arguments().size() > 1 ? call.Arguments().back() : u"."));

  // What is there by this very name is meant, whatever wildcards the name holds.
  Result<Location> place = Location::Find(word);
  if (!place || !place->Exists()) {
    const Result<FileList> matches = FindMatches(word);
    if (matches.Status() == EFI_OUT_OF_RESOURCES) return Error(matches.Status());
    if (matches && matches->size() > 1) return call.Fail(SHELL_INVALID_PARAMETER, msg::kAmbiguous, word);
    if (matches) place = Location::Find(matches->front().FullName);
  }
  if (place.Status() == EFI_OUT_OF_RESOURCES) return place;
  if (!place) return unreachable(word);
  if (word.View().ends_with(u'\\') && !place->IsDirectory())
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kNotADirectory, word);
  return place;
}

Result<Location> TargetOf(const Location& source, const Location& destination) {
  if (!destination.IsDirectory() || source.IsRoot()) return Location::Find(destination.Path());
  return Location::Find(TRY(JoinPath(destination.Path(), LastItemOf(source.Path()))));
}

Result<bool> OverwriteConsent::Ask(Invocation& call) {
  if (is_given_) return true;
  const SHELL_PROMPT_ANSWER answer = call.Ask(PromptYesNoAllCancel, msg::kOverwrite).ValueOr(PromptAnswerCancel);
  if (answer == PromptAnswerCancel) return Error(EFI_ABORTED);
  is_given_ = answer == PromptAnswerAll;
  return answer != PromptAnswerNo;
}

Result<void> CpCopyOneEntry(Invocation& call, const Location& source, const Location& target, OverwriteConsent& consent,
                            Verbosity verbosity) {
  TreeCopier copier(call, target, consent, verbosity);
  return WalkTree(source, copier);
}

Result<void> RmDeleteTree(Invocation& call, const Location& top, Verbosity verbosity) {
  TreeDeleter deleter(call, verbosity);
  return WalkTree(top, deleter);
}

}  // namespace shell::level2
