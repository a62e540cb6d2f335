// attrib: shows or changes the attributes of files and directories.

#include "lib/shell/recovery.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/transfer.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-a"}, {u"+a"}, {u"-s"}, {u"+s"}, {u"-h"}, {u"+h"}, {u"-r"}, {u"+r"}};

struct Change {
  UINT64 added = 0;
  UINT64 removed = 0;
};

Change ChangeOf(const Invocation& call) {
  // In the order of the options, two to each.
  constexpr UINT64 kAttributes[] = {EFI_FILE_ARCHIVE, EFI_FILE_SYSTEM, EFI_FILE_HIDDEN, EFI_FILE_READ_ONLY};
  Change change;
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    if (call.Has(kOptions[i].Name)) (kOptions[i].Name[0] == u'+' ? change.added : change.removed) |= kAttributes[i / 2];
  }
  return change;
}

void Show(Invocation& call, const EFI_SHELL_FILE_INFO& match) {
  const auto letter = [&match](UINT64 attribute, CHAR16 shown) {
    return (match.Info->Attribute & attribute) != 0 ? shown : u' ';
  };
  call.Print(msg::kAttributes, letter(EFI_FILE_DIRECTORY, u'D'), letter(EFI_FILE_ARCHIVE, u'A'),
             letter(EFI_FILE_SYSTEM, u'S'), letter(EFI_FILE_HIDDEN, u'H'), letter(EFI_FILE_READ_ONLY, u'R'),
             match.FileName);
}

Result<void> Apply(const EFI_SHELL_FILE_INFO& match, Change change) {
  // The change goes to the file of that name, never to the whole copy that a reader is given where a replacement of
  // it could not be finished; nor may a commitment that stays put its own attributes back over the change.
  const Location named = TRY(Location::Find(match.FullName));
  if (!named.IsRoot()) TRY(SeeToReplacementsFor(TRY(named.OpenVolume()), named.NameOnVolume(), Intent::kAttributes));
  const ShellFile file = TRY(ShellLibOpenFileByName(match.FullName));
  FileInfo info = TRY(file.Info());
  // A read-only entry may accept no other change.
  if ((change.removed & info->Attribute & EFI_FILE_READ_ONLY) != 0) {
    info->Attribute &= ~EFI_FILE_READ_ONLY;
    TRY(file.SetInfo(info));
  }
  info->Attribute = (info->Attribute & ~change.removed) | change.added;
  TRY(file.SetInfo(info));
  // Some file systems take a change that they don't keep.
  const FileInfo kept = TRY(file.Info());
  if ((kept->Attribute & (change.added | change.removed)) != change.added) return Error(EFI_ACCESS_DENIED);
  return {};
}

Result<void> Handle(Invocation& call, TextView word, Change change) {
  const Result<FileList> matches = FindMatches(word);
  if (!matches) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, word);
  Result<void> outcome;
  for (const EFI_SHELL_FILE_INFO& match : *matches) {
    TRY(CheckBreak());
    if ((change.added | change.removed) == 0) {
      Show(call, match);
    } else if (!IsDotEntry(match) && !Apply(match, change)) {
      outcome = call.Fail(SHELL_ACCESS_DENIED, msg::kFileAccessError, word);
    }
  }
  return outcome;
}

Result<void> AttribCommandMain(Invocation& call) {
  const Change change = ChangeOf(call);
  if ((change.added & change.removed) != 0) return call.Fail(SHELL_INVALID_PARAMETER, msg::kParametersConflict);
  if (call.Arguments().empty())
    return (change.added | change.removed) != 0 ? call.TooFewArguments() : Handle(call, u"*", change);
  Result<void> last_failure;
  for (const TextView word : call.Arguments()) {
    if (const Result<void> handled = Handle(call, word, change); !handled) last_failure = handled;
    TRY(CheckBreak());
  }
  return last_failure;
}

}  // namespace

extern constexpr Command kAttrib = {
    .name = u"attrib", .run = AttribCommandMain, .help = msg::kAttribHelp, .options = kOptions};

}  // namespace shell::level2
