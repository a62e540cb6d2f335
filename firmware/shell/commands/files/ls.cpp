// ls: lists directories, for the operator or as standard-format records.

#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/names.h"
#include "shell/commands/files/volume_info.h"
#include "shell/core/protocol/file_search.h"
#include "shell/core/protocol/mappings.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-r"}, {u"-a", OptionStart}, {u"-sfo"}};

constexpr struct {
  CHAR16 letter;
  UINT64 attribute;
} kLetters[] = {{u'a', EFI_FILE_ARCHIVE},
                {u'd', EFI_FILE_DIRECTORY},
                {u'h', EFI_FILE_HIDDEN},
                {u'r', EFI_FILE_READ_ONLY},
                {u's', EFI_FILE_SYSTEM}};

struct Filter {
  bool Shows(UINT64 attributes) const { return (attributes & required) == required && (attributes & hidden) == 0; }

  UINT64 required = 0;
  UINT64 hidden = 0;
};

Result<Filter> FilterOf(Invocation& call) {
  if (!call.Has(u"-a")) return Filter{.hidden = EFI_FILE_HIDDEN | EFI_FILE_SYSTEM};
  const TextView typed = call.Value(u"-a").value_or(u"");
  Filter filter;
  for (const CHAR16 character : typed) {
    UINT64 named = 0;
    for (const auto& [letter, attribute] : kLetters) named |= letter == CharDowncase(character) ? attribute : 0;
    if (named == 0) return call.Fail(SHELL_INVALID_PARAMETER, msg::kLsInvalidLetters, typed);
    filter.required |= named;
  }
  // All the letters and then some mean everything, as no letter does.
  if (filter.required == EFI_FILE_VALID_ATTR && typed.size() != std::size(kLetters)) filter.required = 0;
  return filter;
}

// Below the first name of the volume's mapping, as all found files are named.
Result<String> CanonicalPath(TextView path) {
  const SHELL_MAP_RECORD* map = TRY(ShellFindMapping(MappingOf(path)));
  if (map == nullptr) return Error(EFI_NOT_FOUND);
  const String names = TRY(ShellMapNamesOf(map->DevicePath));
  return String::Join({SplitOnce(names, u';').before, PathOnVolume(path)});
}

// A directory that exists is read by handle, so that its name is no pattern.
Result<FoundFiles> Entries(TextView directory, const String& pattern) {
  const Result<ShellFile> opened = ShellLibOpenFileByName(directory);
  Result<FoundFiles> found = opened && TRY(opened->Info()).IsDirectory()
                                 ? ShellReadDirectory(*opened, TRY(CanonicalPath(directory)), &pattern)
                                 : ShellFindFiles(TRY(JoinPath(directory, pattern)));
  if (found.Status() == EFI_NOT_FOUND || found.Status() == EFI_INVALID_PARAMETER) return FoundFiles();
  return found;
}

class Listing {
 public:
  Listing(Invocation& call, Filter filter, String pattern)
      : call_(call), filter_(filter), pattern_(std::move(pattern)), is_sfo_(call.Has(u"-sfo")) {}

  // Depth first. False when nothing was shown.
  Result<bool> ListFrom(TextView top) {
    const String everything = TRY(String::Copy(u"*"));
    Vector<String> pending;
    TRY(pending.Append(TRY(String::Copy(top))));
    while (!pending.empty()) {
      TRY(CheckBreak());
      const String directory = pending.TakeLast();
      TRY(LsListDirectory(directory));
      if (!call_.Has(u"-r")) break;
      for (FoundFiles entries = TRY(Entries(directory, everything)); !entries.empty();) {
        FoundFile entry = entries.TakeLast();
        if (entry.info.IsDirectory() && !entry.info.IsDotEntry()) TRY(pending.Append(std::move(entry.full_name)));
      }
    }
    return has_shown_;
  }

 private:
  struct Totals {
    UINT64 files = 0;
    UINT64 bytes = 0;
    UINT64 directories = 0;
  };

  Result<void> LsListDirectory(TextView directory) {
    const FoundFiles entries = TRY(Entries(directory, pattern_));
    if (entries.empty()) return {};
    if (is_sfo_ && !std::exchange(has_sfo_heading_, true)) TRY(LsPrintVolumeInfo(directory));
    Totals totals;
    for (const FoundFile& entry : entries) {
      TRY(CheckBreak());
      if (!filter_.Shows(entry.info->Attribute)) continue;
      if (!is_sfo_ && totals.files + totals.directories == 0) TRY(LsPrintHeader(directory));
      if (is_sfo_) {
        PrintRecord(entry);
      } else {
        LsPrintFileLine(entry.info, totals);
      }
      has_shown_ = true;
    }
    if (!is_sfo_) call_.Print(msg::kLsTotals, totals.files, totals.bytes, totals.directories);
    return {};
  }

  Result<void> LsPrintHeader(TextView directory) {
    call_.PrintAt(RowStart(), msg::kLsHeader, TRY(Level2MakeFullPath(TRY(JoinPath(directory, pattern_)))));
    return {};
  }

  Result<void> LsPrintVolumeInfo(TextView directory) {
    const ShellFile root = TRY(ShellLibOpenFileByName(MappingOf(directory)));
    const VolumeInfo volume = TRY(VolumeInfo::Read(root));
    call_.Print(msg::kSfoHeader, call_.Name());
    call_.PrintAt(RowStart(), msg::kLsVolumeRecord, volume.label, volume.fields.VolumeSize,
                  volume.fields.ReadOnly ? u"TRUE" : u"FALSE", volume.fields.FreeSpace, volume.fields.BlockSize);
    return {};
  }

  void PrintRecord(const FoundFile& entry) {
    const EFI_FILE_INFO& info = *entry.info.Get();
    const auto letter = [&info](size_t i) {
      return TextView(&kLetters[i].letter, (info.Attribute & kLetters[i].attribute) != 0 ? 1 : 0);
    };
    const EFI_TIME& made = info.CreateTime;
    const EFI_TIME& read = info.LastAccessTime;
    const EFI_TIME& changed = info.ModificationTime;
    call_.PrintAt(RowStart(), msg::kLsFileRecord, entry.full_name, info.FileSize, info.PhysicalSize,  //
                  letter(0), letter(1), letter(2), letter(3), letter(4),                              //
                  made.Hour, made.Minute, made.Second, made.Day, made.Month, made.Year,               //
                  read.Hour, read.Minute, read.Second, read.Day, read.Month, read.Year,               //
                  changed.Hour, changed.Minute, changed.Second, changed.Day, changed.Month, changed.Year);
  }

  void LsPrintFileLine(const FileInfo& info, Totals& totals) {
    call_.Print(msg::kLsLineStart, info->ModificationTime, info.IsDirectory() ? u"<DIR>" : u"",
                info.IsReadOnly() ? u'r' : u' ', info->FileSize);
    if (info.IsDirectory()) {
      ++totals.directories;
      call_.Print(msg::kLsDirectoryName, info.Name());
      return;
    }
    ++totals.files;
    totals.bytes += info->FileSize;
    const bool is_program = EndsWithNoCase(info.Name(), u".nsh") || EndsWithNoCase(info.Name(), u".efi");
    call_.Print(is_program ? msg::kLsProgramName : msg::kLsFileName, info.Name());
  }

  Invocation& call_;
  const Filter filter_;
  const String pattern_;
  const bool is_sfo_;
  bool has_sfo_heading_ = false;
  bool has_shown_ = false;
};

Result<void> LsCommandMain(Invocation& call) {
  const Filter filter = TRY(FilterOf(call));
  const Result<String> path = AbsolutePath(call.Arguments().empty() ? u"." : call.Argument(0));
  if (path.Status() == EFI_NO_MAPPING) return call.Fail(SHELL_NOT_FOUND, msg::kNoCurrentDirectory);
  if (!path) return path.Status();

  // The listing needs no clock, but a clock that cannot be read is worth knowing of.
  EFI_TIME now = {};
  if (const EFI_STATUS status = gRT->GetTime(&now, nullptr); EFI_ERROR(status))
    call.Complain(msg::kFunctionFailed, u"gRT->GetTime", status);

  const bool is_directory = ShellLibIsDirectory(*path).Ok();
  const TextView directory = is_directory ? path->View() : ParentOf(*path);
  const Result<bool> has_shown =
      Listing(call, filter, TRY(String::Copy(is_directory ? u"*" : LastItemOf(*path)))).ListFrom(directory);
  if (has_shown.ValueOr(false) || has_shown.Status() == EFI_ABORTED) return has_shown.Status();
  if (!has_shown.Ok()) return call.Fail(has_shown.Status(), msg::kFileError, directory, has_shown.Status());
  const bool is_named = is_directory && !call.Arguments().empty();
  return call.Fail(SHELL_NOT_FOUND, msg::kLsNotFound,
                   TRY(is_named ? String::Copy(directory) : JoinPath(directory, u"")));
}

}  // namespace

extern constexpr Command kLs = {
    .name = u"ls", .run = LsCommandMain, .help = msg::kLsHelp, .options = kOptions, .arguments = AtMost(1)};

}  // namespace shell::level2
