// touch: sets the times of files and directories to now.

#include "lib/base/tables.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/tree.h"
#include "shell/commands/console/messages.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-r"}};

class Toucher final : public TreeVisitor {
 public:
  Toucher(Invocation& call, const EFI_TIME& now) : call_(call), now_(now) {}

  Result<Step> Enter(const TreeEntry& entry) override {
    if (entry.info.IsReadOnly()) return call_.Fail(SHELL_ACCESS_DENIED, msg::kCannotOpenFile, entry.path);
    // A root has no entry of its own to hold times.
    if (entry.name != u"\\" && !TouchFileByHandle(entry))
      return call_.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, entry.path);
    return call_.Has(u"-r") ? Step::kDescend : Step::kSkip;
  }

  Result<void> Unreadable(const TreeEntry& entry, EFI_STATUS /*status*/) override {
    return call_.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, entry.path);
  }

 private:
  Result<void> TouchFileByHandle(const TreeEntry& entry) const {
    const File file = TRY(entry.OpenWhole(kFileReadWrite));
    FileInfo info = TRY(file.Info());
    info->ModificationTime = info->LastAccessTime = now_;
    return file.SetInfo(info);
  }

  Invocation& call_;
  EFI_TIME now_;
};

Result<void> TouchCommandMain(Invocation& call) {
  EFI_TIME now = {};
  if (const EFI_STATUS status = gRT->GetTime(&now, nullptr); EFI_ERROR(status)) {
    return call.FailPlain(SHELL_DEVICE_ERROR, msg::kStatus, u"gRT->GetTime", status);
  }
  Toucher toucher(call, now);
  FirstFailure outcome;
  for (const TextView word : call.Arguments()) {
    const Result<FileList> matches = FindMatches(word);
    if (!matches) return call.Fail(SHELL_NOT_FOUND, msg::kInvalidArgument, word);
    for (const EFI_SHELL_FILE_INFO& match : *matches) {
      if (!IsDotEntry(match)) TRY(outcome.Note(WalkTree(TRY(Location::Find(match.FullName)), toucher)));
    }
  }
  return outcome.Get();
}

}  // namespace

extern constexpr Command kTouch = {
    .name = u"touch", .run = TouchCommandMain, .help = msg::kTouchHelp, .options = kOptions, .arguments = AtLeast(1)};

}  // namespace shell::level3
