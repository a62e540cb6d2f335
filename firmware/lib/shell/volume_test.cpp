// Paths, walks and replacements, on the board's volumes.
#include "board/devices/storage/volume.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "board/core/collation.h"
#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "lib/base/scope.h"
#include "lib/shell/journal.h"
#include "lib/shell/replace.h"
#include "lib/shell/side_files.h"
#include "lib/shell/tree.h"
#include "tests/support/fake_shell.h"
#include "tests/support/leaks.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // a directory's name ends in a slash

// Each step returns early through TRY, so a failed Write never reaches Commit. The replacement is
// then destroyed uncommitted, which abandons the draft and leaves the old file as it was.
Result<void> ReplaceFile(TextView path, ByteSpan contents) {
  FileReplacement replacement = TRY(FileReplacement::Begin(path));
  TRY(replacement.Write(contents));
  return replacement.Commit();
}

// Makes the files of a volume misbehave: one operation fails, or the machine stops there and nothing more reaches the
// volume.
struct Faults {
  // A value of 0 means both "no fault is planned" and "the fault has struck". Tests therefore set
  // it to a nonzero number and afterwards read 0 as a strike; a value above 0 means that the
  // operation ended before its turn came.
  static inline size_t countdown = 0;  // the file operation that brings this to 0 fails
  static inline bool stops = false;    // and so does every one after it
  // Set by Strike at the planned fault if `stops` is on. From then on every counted operation
  // fails until Clear.
  static inline bool has_stopped = false;
  // Clear leaves this and `overstates_room` alone, because Mount calls it and tests set these two
  // around their mounts. A ScopedValue in the test puts the old value back.
  static inline bool refuses_renames = false;
  static inline bool overstates_room = false;
  static inline bool is_write_protected = false;  // as a read-only disk is
  // The functions of a file as they were before Infect replaced them. One copy serves every open
  // file and is written anew at each open, so forwarding relies on all files of the volume sharing
  // the same functions.
  static inline EFI_FILE_PROTOCOL sound_file;
  static inline EFI_SIMPLE_FILE_SYSTEM_PROTOCOL sound_volume;

  // Counts one file operation and tells whether it must fail. With `countdown` at 2, the first
  // call leaves 1 and passes, the second brings it to 0 and fails, and a third passes again unless
  // `stops` was set, in which case `has_stopped` fails it and all that follow.
  static bool Strike() {
    if (has_stopped) return true;
    if (countdown == 0) return false;
    --countdown;
    if (countdown != 0) return false;
    has_stopped = stops;
    return true;
  }

  // The member pointer is a template argument, not a captured value, so each protocol member gets
  // a plain function of its own that fits into the protocol's table.
  template <auto Member, typename... Arguments>
  static EFI_STATUS EFIAPI Flaky(EFI_FILE_PROTOCOL* file, Arguments... arguments) {
    // The fault comes instead of the operation, not after it: a call that strikes changes nothing
    // on the volume.
    return Strike() ? EFI_DEVICE_ERROR : (sound_file.*Member)(file, arguments...);
  }

  // Tells a SetInfo that changes the name from one that changes only size, times or attributes. It
  // asks through `sound_file`, so the question neither uses up the countdown nor fails by it. If
  // the present name can't be read, the call counts as a rename and is refused.
  static bool Renames(EFI_FILE_PROTOCOL* file, const EFI_FILE_INFO* wanted) {
    // EFI_FILE_INFO ends in a name of variable length. The 1024 extra bytes hold 512 CHAR16,
    // enough for a name of 255 characters and its terminator.
    std::vector<UINT8> current(SIZE_OF_EFI_FILE_INFO + 1024);
    UINTN size = current.size();
    if (sound_file.GetInfo(file, &EFI_FILE_INFO_ID, &size, current.data()) != EFI_SUCCESS) return true;
    // The comparison is exact, so a change of case alone is a rename too.
    return std::u16string_view(wanted->FileName) != reinterpret_cast<const EFI_FILE_INFO*>(current.data())->FileName;
  }

  // Swaps the functions of a file just opened for faulty ones and hands the status through. As the
  // new Open calls this again on its own result, everything reached from an infected root is
  // infected as well. A failed open is returned first, since there is then no file to touch.
  static EFI_STATUS Infect(EFI_STATUS status, EFI_FILE_PROTOCOL** opened) {
    if (EFI_ERROR(status)) return status;
    EFI_FILE_PROTOCOL& file = **opened;
    // The copy must be taken before the assignments below; taken later, it would hold the faulty
    // functions and they would call themselves.
    sound_file = file;
    file.Read = Flaky<&EFI_FILE_PROTOCOL::Read>;
    file.Write = [](EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer) EFIAPI -> EFI_STATUS {
      // Write protection is judged before the countdown, so a refused write does not count as an
      // operation.
      return is_write_protected ? EFI_WRITE_PROTECTED : Flaky<&EFI_FILE_PROTOCOL::Write>(self, size, buffer);
    };
    file.Flush = Flaky<&EFI_FILE_PROTOCOL::Flush>;
    file.GetInfo = Flaky<&EFI_FILE_PROTOCOL::GetInfo>;
    file.Open = [](EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** result, const CHAR16* name, UINT64 mode,
                   UINT64 attributes) EFIAPI -> EFI_STATUS {
      // Opening for reading still works on a write-protected volume; what is refused is a mode
      // with the write bit.
      if (is_write_protected && (mode & EFI_FILE_MODE_WRITE) != 0) return EFI_WRITE_PROTECTED;
      // The inner Open has run, and filled `result`, before Infect looks at it.
      return Infect(Flaky<&EFI_FILE_PROTOCOL::Open>(self, result, name, mode, attributes), result);
    };
    file.GetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID* kind, UINTN* size, void* info) EFIAPI {
      const EFI_STATUS status = Flaky<&EFI_FILE_PROTOCOL::GetInfo>(self, kind, size, info);
      // As U-Boot does: the volume's size for its room.
      if (status == EFI_SUCCESS && overstates_room && *kind == EFI_FILE_SYSTEM_INFO_ID) {
        auto* system = static_cast<EFI_FILE_SYSTEM_INFO*>(info);
        system->FreeSpace = system->VolumeSize;
      }
      return status;
    };
    file.SetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID* kind, UINTN size, const void* info)
                       EFIAPI -> EFI_STATUS {
      // A refused rename is not counted either. On a volume without renames the countdown thus
      // falls on the operations that do get through to Flaky.
      if (refuses_renames && *kind == EFI_FILE_INFO_ID && Renames(self, static_cast<const EFI_FILE_INFO*>(info))) {
        return EFI_ACCESS_DENIED;
      }
      return Flaky<&EFI_FILE_PROTOCOL::SetInfo>(self, kind, size, info);
    };
    // A delete that fails still closes the file.
    file.Delete = [](EFI_FILE_PROTOCOL* self) EFIAPI -> EFI_STATUS {
      // Delete can't go through Flaky: it must close the handle even when it fails, and it reports
      // failure as a warning. EFI_ERROR does not hold for EFI_WARN_DELETE_FAILURE, so code under
      // test that looks only for errors would miss it.
      if (!Strike()) return sound_file.Delete(self);
      sound_file.Close(self);
      return EFI_WARN_DELETE_FAILURE;
    };
    return status;
  }

  // Patches the volume's protocol in place, so each root opened from now on is infected; a root
  // opened earlier would stay sound. There is one `sound_volume`, hence one faulty volume at a
  // time. Opening the volume itself is not counted.
  static void Attach(EFI_HANDLE handle) {
    auto* volume = FindProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handle);
    sound_volume = *volume;
    volume->OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root)
                             EFIAPI { return Infect(sound_volume.OpenVolume(self, root), root); };
  }

  // Since Mount ends up here, `countdown`, `stops` and `is_write_protected` have to be set after
  // mounting, or they are lost.
  static void Clear() {
    countdown = 0;
    stops = has_stopped = is_write_protected = false;
  }
};

bool IsSideFile(const std::string& name) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is taken: "f"
  // stays "f" and "d/f" becomes "f". A directory such as "d/" yields an empty name.
  const std::u16string last = board::FromUtf8(name.substr(name.rfind('/') + 1)).value();
  return LooksLikeSideFile(last);
}

// Gives each test a volume backed by a host directory, a fake shell with mappings to it, and ways
// to compare what is on the host with what a test expects. Tests act through the shell's paths and
// look at the result through the host, past the faults.
class VolumeTest : public testing::Test {
 protected:
  // The destructor's body runs before the members go, so the firmware lets go of the volumes while
  // the folder behind them still exists.
  ~VolumeTest() override { Unmount(); }

  // FS0:, also known as X:, holds just these files; FS1: is empty.
  void Mount(const Files& files, std::optional<UINT64> capacity = std::nullopt) {
    // Lets a test mount as often as it likes: each call starts from restarted firmware and an
    // emptied host directory.
    Unmount();
    fs::remove_all(host_);
    fs::create_directories(host_);
    fs::create_directories(folder_.path() / "other");
    for (const auto& [name, contents] : files) {
      // For "d/f" the parent is "d". For "a/" the path ends in a slash, so its parent is "a"
      // itself, and this line alone makes the directory.
      fs::create_directories((host_ / name).parent_path());
      if (!name.ends_with('/')) std::ofstream(host_ / name) << contents;
    }
    board::AddDevice<board::Collation>();
    board::AddDevice<board::Volume>(host_, capacity, 0);
    board::AddDevice<board::Volume>(folder_.path() / "other", std::nullopt, 1);
    // The mappings below take the handles to come in the order in which the two volumes were
    // added.
    const Vector<EFI_HANDLE> volumes = *HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
    shell_.emplace().mappings = {{u"FS0:", volumes[0]}, {u"X:", volumes[0]}, {u"FS1:", volumes[1]}};
    running_.emplace();
    // Comes last and touches the first volume alone; FS1: stays free of faults.
    Faults::Attach(volumes[0]);
  }

  void Unmount() {
    // Faults are lifted first, so that closing down is not struck by one left over. Then the share
    // and the shell go, in the reverse order of their making in Mount, before the firmware
    // restarts.
    Faults::Clear();
    running_.reset();
    shell_.reset();
    RestartFirmware();
  }

  // Reads the host's directory directly, so it spends no countdown and works while the volume
  // fails or is write-protected. The result has the same form that Mount takes, which lets the two
  // be compared.
  Files OnHost() const {
    Files files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host_)) {
      const std::string name = entry.path().lexically_relative(host_);
      if (entry.is_directory()) {
        // Indexing is enough to make the entry: a directory appears as its name with a slash and
        // empty contents.
        files[name + "/"];
      } else {
        std::ifstream file(entry.path());
        files[name] = {std::istreambuf_iterator<char>(file), {}};
      }
    }
    return files;
  }

  // For paths that must resolve; a test that expects a failure calls Location::Find itself.
  static Location At(TextView path) { return *Location::Find(path); }

  static Result<void> Move(TextView from, TextView to) {
    const Location source = TRY(Location::Find(from));
    const Location target = TRY(Location::Find(to));
    return MoveOnVolume(source, target);
  }

  enum class Stop { kFailure, kHalt, kNoMemory };

  // Stops the operation at each file operation in turn, and at each allocation, on a volume that can rename and on one
  // that cannot: as a failure of that one call, or as a machine that halts there. However it stops, the old contents
  // of `target`, or else its new ones, are whole under its name or a side file's, and nothing else is touched; where
  // the volume can rename, a failure that is no halt leaves `before`. Then `again` (by default the operation itself)
  // must leave exactly `after`.
  void ExpectEveryStopRecovers(const Files& before, const Files& after, const std::string& target,
                               const std::function<Result<void>()>& operation,
                               std::function<Result<void>()> again = nullptr) {
    if (!again) again = operation;
    for (const bool refuses_renames : {false, true}) {
      // Set outside the loops over stops because it must outlive the many mounts within.
      const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
      for (const Stop stop : {Stop::kFailure, Stop::kHalt, Stop::kNoMemory}) {
        // There is no upper bound: the loop ends with the first run that finishes before its fault
        // is due. If an operation makes 12 file operations, runs 1 to 12 are struck, and run 13 is
        // the undisturbed one that must give `after`. HasFailure ends it too, so a broken
        // operation does not repeat its report at each step.
        for (size_t nth = 1; !HasFailure(); ++nth) {
          SCOPED_TRACE(testing::Message()
                       << "renames " << !refuses_renames << ", stop " << static_cast<int>(stop) << ", " << nth);
          Mount(before);
          bool succeeded = false;
          bool has_struck = false;
          {
            // Declared before the failing allocation and thus destroyed after it. The block ends
            // before the host is read and compared, so what the test itself allocates there stays
            // out of both.
            const LeakCheck leak_check;
            const FailingAllocation failure(stop == Stop::kNoMemory ? nth : 0);
            // One kind of fault at a time: when allocations are to fail, no file operation is, and
            // the other way round.
            Faults::countdown = stop == Stop::kNoMemory ? 0 : nth;
            Faults::stops = stop == Stop::kHalt;
            succeeded = operation().Ok();
            // Must be read before Clear, which sets the countdown to 0 and would make each run
            // look struck.
            has_struck = stop == Stop::kNoMemory ? failure.HasFailed() : Faults::countdown == 0;
            Faults::Clear();
          }
          Files now = OnHost();
          if (!has_struck) {
            EXPECT_TRUE(succeeded);
            EXPECT_EQ(now, after);
            break;
          }
          ExpectWholeSomewhere(before, after, target, now);
          // An operation may succeed although one of its calls failed, for instance in tidying up.
          // Only a reported failure has to leave everything as before. Halts and volumes without
          // renames are exempt, as work may be half done there until recovery.
          if (stop != Stop::kHalt && !refuses_renames && !succeeded) EXPECT_EQ(now, before);
          if (succeeded) {
            // A success may leave side files behind if the fault hit their removal, so they are
            // left out of this comparison; the recovery below has to remove them.
            std::erase_if(now, [](const auto& file) { return IsSideFile(file.first); });
            EXPECT_EQ(now, after);
          }
          // Recovery alone leaves the old or the new contents under the target's own name, and no side file.
          std::u16string shell_name = board::FromUtf8(target).value();
          // OnHost writes "d/file" where the shell's own form is "d\file".
          std::ranges::replace(shell_name, u'/', u'\\');
          // The replacement is a temporary that ends with this statement, unwritten and
          // uncommitted, so all that remains of it is the recovery that Begin does first.
          EXPECT_TRUE(FileReplacement::Begin(shell_name.c_str()));
          now = OnHost();
          EXPECT_FALSE(std::ranges::any_of(now, [](const auto& file) { return IsSideFile(file.first); }));
          // If there was no old file, the target may be missing at this point, so nothing is asked
          // of it.
          if (before.contains(target)) {
            EXPECT_TRUE(now.contains(target) && (now[target] == before.at(target) || now[target] == after.at(target)));
          }
          // No fault is planned any more, so the second attempt has to succeed whatever state the
          // first one left.
          EXPECT_TRUE(again());
          EXPECT_EQ(OnHost(), after);
        }
      }
    }
  }

  static void ExpectWholeSomewhere(const Files& before, const Files& after, const std::string& target,
                                   const Files& now) {
    // The target and anything named like a side file count as the operation's own; all other names
    // are bystanders.
    const auto is_ours = [&](const std::string& name) { return name == target || IsSideFile(name); };
    const auto old_contents = before.find(target);
    const auto has_whole = [&](const std::string& contents) {
      return std::ranges::any_of(now, [&](const auto& file) { return is_ours(file.first) && file.second == contents; });
    };
    // Half-written files may lie about as long as one file holds the old or the new contents in
    // full. Without an old file there is nothing to lose, and nothing is asked.
    if (old_contents != before.end()) EXPECT_TRUE(has_whole(old_contents->second) || has_whole(after.at(target)));
    // Looks at what is there now, so the source of a move may be present or already gone, but if
    // present it must be unaltered. A bystander that vanished shows up later, when the caller
    // compares the host with `after`.
    for (const auto& [name, contents] : now) {
      if (is_ours(name)) continue;
      const auto was = before.find(name);
      const auto will_be = after.find(name);
      EXPECT_TRUE((was != before.end() && was->second == contents) ||
                  (will_be != after.end() && will_be->second == contents))
          << name;
    }
  }

  TemporaryFolder folder_;
  // Initialised from `folder_`, which must therefore be declared before it.
  fs::path host_ = folder_.path() / "volume";
  // Optional, like the share below, so that Unmount can end both before the firmware restarts and
  // Mount can make new ones.
  std::optional<FakeShell> shell_;
  std::optional<RunningReplacementsShare> running_;
  BreakScope command_;
};

TEST_F(VolumeTest, PathsResolveToOneForm) {
  Mount({});
  shell_->directory = u"FS0:\\a\\b";
  // Relative paths start from the current directory, and a leading slash of either kind from the
  // root of its mapping. A "..", once at the root, stays there: three of them from a\b still give
  // FS0:\. A mapping keeps the case it was typed in, so "x:" becomes "x:\".
  const std::pair<TextView, TextView> kCases[] = {
      {u"c", u"FS0:\\a\\b\\c"},   {u"\\c\\", u"FS0:\\c"}, {u"/", u"FS0:\\"},      {u"../*.x", u"FS0:\\a\\*.x"},
      {u"..\\..\\..", u"FS0:\\"}, {u"x:", u"x:\\"},       {u"x:efi", u"x:\\efi"}, {u".", u"FS0:\\a\\b"},
  };
  for (const auto& [path, absolute] : kCases) EXPECT_EQ(board::ToUtf8(*AbsolutePath(path)), board::ToUtf8(absolute));
  // A colon further along does not make a mapping of what stands before it, even if the ".." parts
  // would cancel it out.
  EXPECT_EQ(AbsolutePath(u"a\\b:\\..\\..").Status(), EFI_NO_MAPPING);
  EXPECT_EQ(Location::Find(u"FS9:\\a").Status(), EFI_NO_MAPPING);
  // Without a current directory, even a path from the root lacks a mapping to start from.
  shell_->directory = nullptr;
  EXPECT_EQ(AbsolutePath(u"\\a").Status(), EFI_NO_MAPPING);
}

TEST_F(VolumeTest, SamenessIsJudgedByVolumeAndEntries) {
  Mount({{"dir/\u00E9.txt", ""}, {"dir2/", ""}});
  // The two paths differ in mapping, slashes, a detour through "..", and case, including that of
  // the accented letter, and still mean one file.
  EXPECT_TRUE(At(u"dir\\\u00E9.txt").IsSameAs(At(u"X:/dir2/../DIR/\u00C9.TXT")));
  EXPECT_FALSE(At(u"dir").IsSameAs(At(u"FS1:\\dir")));
  // What is contained need not exist yet, which a move into a new name depends on.
  EXPECT_TRUE(At(u"dir").Contains(At(u"X:\\DIR\\new\\newer")));
  // "dir2" begins with "dir" but is not inside it, so containment goes by whole names, not by
  // leading characters.
  EXPECT_FALSE(At(u"dir").Contains(At(u"dir2")) || At(u"dir").Contains(At(u"\\")));

  EXPECT_TRUE(At(u"dir\\new").ParentExists() && !At(u"dir\\new").Exists());
  // A parent has to be a directory: a file in that place does not count as one.
  EXPECT_FALSE(At(u"new\\dir").ParentExists() || At(u"dir\\\u00E9.txt\\x").ParentExists());

  shell_->directory = u"X:\\DIR";
  EXPECT_TRUE(*HoldsCurrentDirectory(At(u"FS0:\\dir")) && *HoldsCurrentDirectory(At(u"FS0:\\")));
  EXPECT_FALSE(*HoldsCurrentDirectory(At(u"FS0:\\dir2")));
}

TEST_F(VolumeTest, CreatingMakesOneParentAndSparesWhatExists) {
  Mount({{"empty/", ""}});
  // Both "a" and "a\b" are missing here, one level more than creation makes up for. Below, "a\b"
  // works because "a" alone is missing.
  EXPECT_EQ(ShellLibOpenFileByName(u"a\\b\\c", kFileCreate).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ShellLibOpenFileByName(u"empty", kFileCreate).Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(ShellLibOpenFileByName(u">vx", kFileCreate).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ShellLibDeleteFileByName(u"missing").Status(), EFI_NOT_FOUND);
  EXPECT_TRUE(ShellLibOpenFileByName(u"a\\b", kFileCreate, EFI_FILE_HIDDEN));
  // Opening with kFileCreate again, this time without attributes, finds the existing file and
  // leaves its hidden attribute alone.
  EXPECT_EQ(ShellLibOpenFileByName(u"a\\b", kFileCreate)->Info()->Get()->Attribute, EFI_FILE_HIDDEN);
  EXPECT_EQ(OnHost(), (Files{{"a/", ""}, {"a/b", ""}, {"empty/", ""}}));
}

TEST_F(VolumeTest, FileTestsTellTheKindOfEntry) {
  Mount({{"dir/", ""}, {"file", "x"}});
  EXPECT_TRUE(ShellLibIsDirectory(u"dir") && ShellLibIsFile(u"file"));
  // The wrong kind of entry gives the same status as no entry at all, so callers can't tell the
  // two apart by it.
  EXPECT_EQ(ShellLibIsDirectory(u"file").Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ShellLibIsFile(u"dir").Status(), EFI_NOT_FOUND);
  // So does the door for directories, which reaches no file's contents.
  const File root = *At(u"\\").OpenVolume();
  EXPECT_TRUE(OpenDirectory(root, u"dir"));
  EXPECT_EQ(OpenDirectory(root, u"file").Status(), EFI_NOT_FOUND);

  // A mapping is a directory even where its root does not open by name; a name behind it must open.
  static const auto sound_open = shell_->protocol.OpenFileByName;
  shell_->protocol.OpenFileByName = [](const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode) EFIAPI {
    const TextView text = name;
    return text.ends_with(u':') || text.ends_with(u":\\") ? EFI_NOT_FOUND : sound_open(name, file, mode);
  };
  for (const TextView name : {u"FS0:", u"X:\\", u"FS1:/"}) EXPECT_TRUE(ShellLibIsDirectory(name));
  // None of these is a bare mapping of the shell: the first two name entries that don't exist, and
  // FS9: is not mapped. The rule for mappings must not make directories of them.
  for (const TextView name : {u"FS0:d", u"FS0:\\nothere", u"FS9:"}) {
    EXPECT_EQ(ShellLibIsDirectory(name).Status(), EFI_NOT_FOUND);
  }
}

TEST_F(VolumeTest, AFileNamedByItsDevicePathIsReadWrittenCutAndDeleted) {
  Mount({{"dir/file", "0123"}});
  shell_->protocol.GetFilePathFromDevicePath = [](const EFI_DEVICE_PATH_PROTOCOL*) EFIAPI {
    // The copy is released from its owner because the shell's caller takes over the returned
    // buffer.
    return String::Copy(u"FS0:\\dir\\file")->Release().ValueOr(nullptr);
  };
  // The shell above names the file whatever the path.
  constexpr EFI_DEVICE_PATH_PROTOCOL kAnywhere = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  EXPECT_EQ(ShellLibOpenFileByDevicePath(nullptr).Status(), EFI_INVALID_PARAMETER);
  {
    ShellFile file = *ShellLibOpenFileByDevicePath(&kAnywhere, kFileReadWrite);
    ASSERT_TRUE(ShellLibSetFilePosition(file, 2));
    // Writing "abc" at position 2 turns "0123" into "01abc": one byte replaced, two added... so
    // the end moves from 4 to 5.
    ASSERT_TRUE(ShellLibWriteFile(file, BytesOf(AsciiView("abc"))));
    ASSERT_TRUE(ShellLibSetFilePosition(file, 1));
    char read[8] = {};
    // From position 1 four bytes are left of the eight asked for. The read reports 4 and is no
    // failure, and the zeroed buffer ends the string.
    EXPECT_EQ(*ShellLibReadFile(file, MutableBytesOf(read)), 4);
    EXPECT_EQ(AsciiView(read), "1abc");

    FileInfo info = *ShellLibGetFileInfo(file);
    EXPECT_EQ(info->FileSize, 5);
    // Setting a smaller size cuts the file: of "01abc" the first three bytes, "01a", remain.
    info->FileSize = 3;
    ASSERT_TRUE(ShellLibSetFileInfo(file, info));
    ASSERT_TRUE(ShellLibCloseFile(file));
  }
  EXPECT_EQ(OnHost(), (Files{{"dir/", ""}, {"dir/file", "01a"}}));
  ShellFile file = *ShellLibOpenFileByDevicePath(&kAnywhere, kFileReadWrite);
  ASSERT_TRUE(ShellLibDeleteFile(file));
  EXPECT_EQ(OnHost(), (Files{{"dir/", ""}}));
}

TEST_F(VolumeTest, TheSearchTriesEachExtensionAlongTheWholePath) {
  Mount({{"tool/", ""}, {"one/tool.efi", ""}, {"two/tool.nsh", ""}});
  shell_->protocol.GetEnv = [](const CHAR16* name) EFIAPI -> const CHAR16* {
    // The path holds the current directory, a trailing backslash, an empty element and a directory
    // without a trailing backslash, all of which the search has to cope with.
    return TextView(name) == u"path" ? u".\\;FS0:\\one\\;;FS0:\\two" : nullptr;
  };
  // The extensions are the outer loop: .NSH is tried in each directory before .EFI is tried at
  // all, so two\tool wins although one\tool.efi stands earlier on the path. The result spells the
  // extension as the list does, not as the volume does.
  EXPECT_EQ(*ShellLibFindFileOnPathExt(u"tool", u".NSH;.EFI"), u"FS0:\\two\\tool.NSH");
  EXPECT_EQ(*ShellLibFindFileOnPath(u"\\tool.efi"), u"FS0:\\one\\tool.efi");
  // The current directory has an entry "tool", but it is a directory, and the search is for files.
  EXPECT_EQ(ShellLibFindFileOnPath(u"tool").Status(), EFI_NOT_FOUND);
}

TEST_F(VolumeTest, TheSearchOpensEachNameAsTheJoinedPathWould) {
  Mount({{"two/tool.nsh", ""}, {"two/dir.nsh/", ""}, {"file", ""}});
  shell_->protocol.GetEnv = [](const CHAR16* name) EFIAPI -> const CHAR16* {
    // Four elements that can't hold the file come first: a missing directory, a plain file, an
    // empty volume and a missing subdirectory. None of them may end the search.
    return TextView(name) == u"path" ? u"FS0:\\missing\\;FS0:\\file;FS1:;FS0:\\two\\missing;FS0:\\two\\" : nullptr;
  };
  EXPECT_EQ(*ShellLibFindFileOnPathExt(u"TOOL", u".NSH"), u"FS0:\\two\\TOOL.NSH");
  // Trimmed as a name that is made would be.
  EXPECT_EQ(*ShellLibFindFileOnPath(u"tool.nsh. "), u"FS0:\\two\\tool.nsh. ");
  // A directory that isn't there may still be on the way to one that is.
  EXPECT_EQ(*ShellLibFindFileOnPath(u"..\\tool.nsh"), u"FS0:\\two\\missing\\..\\tool.nsh");
  // dir.nsh exists on the path, but as a directory, so it is no match.
  EXPECT_EQ(ShellLibFindFileOnPathExt(u"dir", u".NSH").Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ShellLibFindFileOnPath(u"..").Status(), EFI_NOT_FOUND);
}

TEST_F(VolumeTest, TheSearchLooksInAMappingsRootOnItsOwnDevice) {
  Mount({{"file", ""}});
  shell_->directory = u"FS1:";
  shell_->protocol.GetEnv = [](const CHAR16* name) EFIAPI -> const CHAR16* {
    return TextView(name) == u"path" ? u"FS1:\\;FS0:\\" : nullptr;
  };
  EXPECT_EQ(*ShellLibFindFileOnPath(u"file"), u"FS0:\\file");
}

TEST_F(VolumeTest, TheSearchFindsWhatIsBehindAMappingWhoseRootDoesNotOpen) {
  Mount({{"two/tool.nsh", ""}, {"file", ""}});
  shell_->directory = u"FS1:";
  shell_->protocol.GetEnv = [](const CHAR16* name) EFIAPI -> const CHAR16* {
    return TextView(name) == u"path" ? u"FS9:\\two;FS1:;X:;FS0:\\two" : nullptr;
  };
  static const auto sound_open = shell_->protocol.OpenFileByName;
  shell_->protocol.OpenFileByName = [](const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode) EFIAPI {
    return TextView(name).starts_with(u"FS9:") ? EFI_NOT_FOUND : sound_open(name, file, mode);
  };
  // With OpenRoot refusing as well, a mapping's root can't be had from its device path, and the
  // files have to be reached by their full names.
  shell_->protocol.OpenRoot = [](const EFI_DEVICE_PATH_PROTOCOL*, SHELL_FILE_HANDLE*)
                                  EFIAPI -> EFI_STATUS { return EFI_NOT_FOUND; };
  // X: and FS0: are the same volume, and X: is the element of the path that names its root, so the
  // answer is spelled with X:.
  EXPECT_EQ(*ShellLibFindFileOnPath(u"file"), u"X:\\file");
  EXPECT_EQ(*ShellLibFindFileOnPathExt(u"tool", u".nsh"), u"FS0:\\two\\tool.nsh");
  EXPECT_EQ(ShellLibFindFileOnPath(u"none").Status(), EFI_NOT_FOUND);
}

// Logs the walk, skips what is named "skip", and does as told on leaving.
struct Logger final : TreeVisitor {
  Result<Step> Enter(const TreeEntry& entry) override {
    // The root of a walk has an empty relative path, so its line ends in a space.
    log.push_back(board::ToUtf8(entry.path) + " " + board::ToUtf8(entry.relative));
    return entry.info.Name() == u"skip" ? Step::kSkip : Step::kDescend;
  }
  Result<void> Leave(const TreeEntry& entry) override { return leave(entry); }

  std::vector<std::string> log;
  std::function<Result<void>(const TreeEntry&)> leave = [](const TreeEntry&) { return Result<void>(); };
};

TEST_F(VolumeTest, AWalkTakesNamesAsTheyAre) {
  Mount({{"x[1]/.dot", ""}, {"x1/skip/unseen", ""}});
  Logger logger;
  EXPECT_TRUE(WalkTree(At(u"\\"), logger));
  // "skip" itself is entered and logged, but the file in it is not. The order is left open, as a
  // volume may list its entries in any.
  EXPECT_THAT(logger.log, testing::UnorderedElementsAre(R"(FS0:\ )", R"(FS0:\x1 \x1)", R"(FS0:\x1\skip \x1\skip)",
                                                        R"(FS0:\x[1] \x[1])", R"(FS0:\x[1]\.dot \x[1]\.dot)"));
  EXPECT_FALSE(*IsDirectoryEmpty(*At(u"x[1]").Open()));
  // A star is not expanded, though x1 and x[1] would both match it; the walk looks for an entry of
  // just that name.
  EXPECT_EQ(WalkTree(At(u"x*"), logger).Status(), EFI_NOT_FOUND);
}

TEST_F(VolumeTest, AWalkMayDeleteWhatItLeaves) {
  Mount({{"top/a", ""}, {"top/b/c/d", ""}, {"top/e/", ""}, {"top/f", ""}, {"topmost", ""}});
  Logger remover;
  // Leave comes after everything inside an entry has been left, so each directory is already empty
  // when it is deleted.
  remover.leave = [](const TreeEntry& entry) -> Result<void> { return TRY(entry.OpenWhole(kFileReadWrite)).Delete(); };
  EXPECT_TRUE(WalkTree(At(u"top"), remover));
  // "topmost" begins with the name of the walked directory but stands beside it, and must survive.
  EXPECT_EQ(OnHost(), (Files{{"topmost", ""}}));
}

TEST_F(VolumeTest, AWalkThatDoesNotSeeEverythingFails) {
  Mount({{"top/a", ""}, {"top/b/c", ""}});
  // Resolved before any fault is planned, so the countdown covers the walk alone.
  const Location top = At(u"top");
  Logger logger;
  // Goes on as long as the previous run was struck. The first run whose countdown stays above 0 is
  // the complete walk, which must succeed; every struck one must report the device error instead
  // of passing over what it could not read.
  for (size_t nth = 1; Faults::countdown == 0; ++nth) {
    Faults::countdown = nth;
    const EFI_STATUS status = WalkTree(top, logger).Status();
    EXPECT_EQ(status, Faults::countdown == 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS);
  }
  // The last run left its countdown above 0, which would otherwise strike during the allocation
  // check.
  Faults::countdown = 0;
  ExpectCleanFailureOfEachAllocation([&] { return WalkTree(top, logger); });

  logger.leave = [this](const TreeEntry&) {
    shell_->Break();
    // The visitor has already asked about the break here, yet the walk must still learn of it and
    // end with EFI_ABORTED.
    EXPECT_TRUE(ShellLibIsBreakRequested());
    return Result<void>();
  };
  EXPECT_EQ(WalkTree(top, logger).Status(), EFI_ABORTED);
}

TEST_F(VolumeTest, NoStopOfAReplacementLosesTheOldFile) {
  const std::string contents(5000, 'n');
  // Captures `contents` by reference; both calls below run while it is alive.
  const auto replace = [&] { return ReplaceFile(u"d\\file", BytesOf(contents)); };
  ExpectEveryStopRecovers({{"d/", ""}, {"d/file", "old"}}, {{"d/", ""}, {"d/file", contents}}, "d/file", replace);
  // Without an old file, an interrupted replacement may end in no file at all, or in the new one.
  ExpectEveryStopRecovers({{"d/", ""}}, {{"d/", ""}, {"d/file", contents}}, "d/file", replace);
}

TEST_F(VolumeTest, NoStopOfAMoveLosesEitherFile) {
  // Once the source is gone the move is done, and what is left to do is the next one's recovery.
  const auto move_or_recover = [this](TextView target) {
    return [this, target]() -> Result<void> {
      // Repeating the move would fail once "a" is gone, so Begin alone then finishes what was
      // left. The source's presence on the host decides which of the two is tried.
      if (OnHost().contains("a")) return Move(u"a", target);
      return FileReplacement::Begin(target).Status();
    };
  };
  ExpectEveryStopRecovers(
      {{"a", "source"}, {"d/", ""}, {"d/b", "target"}}, {{"d/", ""}, {"d/b", "source"}}, "d/b",
      [] { return Move(u"a", u"X:\\d\\b"); }, move_or_recover(u"d\\b"));
  ExpectEveryStopRecovers(
      {{"a", "source"}, {"d/", ""}}, {{"d/", ""}, {"d/b", "source"}}, "d/b", [] { return Move(u"a", u"X:\\d\\b"); },
      move_or_recover(u"d\\b"));
}

// The side files of a target, as the host names them.
struct HostSideFiles {
  std::string journal, fresh, aside;
};
// Which names belong to a target depends on the slot and salt. With the defaults these are the
// first ones, and other slots have names of their own.
HostSideFiles HostSideFilesOf(TextView target, size_t slot = 0, UINT8 salt = 0) {
  const SideFiles names = *SideFilesOf(target, slot, salt);
  return {board::ToUtf8(names.journal), board::ToUtf8(names.fresh), board::ToUtf8(names.aside)};
}

// A journal's bytes, written out here so that a change to its format shows.
std::string JournalOf(std::u16string_view target, std::optional<UINT64> committed = std::nullopt) {
  std::string bytes = "ORVXREPL";
  // The length counts characters, not bytes, low byte first: 1 for "f" gives 01 00, and 256 gives
  // 00 01.
  bytes += {'\x01', '\x00', static_cast<char>(target.size()), static_cast<char>(target.size() >> 8)};
  bytes += std::string("a stamp!", 8);
  // Characters are written low byte first whatever the host's order. For "f" the journal so far is
  // 8 + 4 + 8 + 2 = 22 bytes.
  for (const char16_t character : target) bytes += {static_cast<char>(character), static_cast<char>(character >> 8)};
  // A commitment adds 16 bytes, a mark and a 64-bit value, so a committed journal for "f" has 38.
  // Leaving it out gives the state before an overwrite has begun.
  if (committed) {
    bytes += "ORVXDONE";
    for (size_t i = 0; i < 8; ++i) bytes += static_cast<char>(*committed >> (8 * i));
  }
  return bytes;
}

TEST_F(VolumeTest, AReplacementFirstFinishesOrUndoesAnInterruptedOne) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"f");
  const HostSideFiles second = HostSideFilesOf(u"f", 1);
  // Each pair is what an interruption left and what recovery must make of it. Without a
  // commitment, an existing target stands; if it is missing, the fresh file takes its place
  // provided that the old one was already set aside; with only the old one aside, that returns; a
  // fresh file alone was never finished and goes. With a commitment, the target may be half
  // overwritten, so the fresh file wins if it is still there, and otherwise the target is
  // complete.
  const std::pair<Files, Files> kCases[] = {
      {{{"f", "old"}, {fresh, "unfinished"}, {journal, JournalOf(u"f")}}, {{"f", "old"}}},
      {{{"f", "new"}, {aside, "old"}, {journal, JournalOf(u"F")}}, {{"f", "new"}}},
      {{{fresh, "new"}, {aside, "old"}, {journal, JournalOf(u"f")}}, {{"f", "new"}}},
      {{{aside, "old"}, {journal, JournalOf(u"f")}}, {{"f", "old"}}},
      {{{fresh, "unfinished"}, {journal, JournalOf(u"f")}}, {}},
      {{{journal, JournalOf(u"f")}}, {}},
      {{{"f", "half"}, {fresh, "new"}, {aside, "old"}, {journal, JournalOf(u"f", EFI_FILE_ARCHIVE)}}, {{"f", "new"}}},
      {{{"f", "new"}, {aside, "old"}, {journal, JournalOf(u"f", EFI_FILE_ARCHIVE)}}, {{"f", "new"}}},
      // A commitment cut short is none: the overwrite had not begun.
      {{{"f", "old"}, {fresh, "new"}, {aside, "old"}, {journal, JournalOf(u"f") + "ORVXDO"}}, {{"f", "old"}}},
      // Every slot is seen to, each as its own journal says, and a missing one is passed over.
      {{{journal, JournalOf(u"f")},
        {fresh, "unfinished"},
        {second.journal, JournalOf(u"f")},
        {second.fresh, "new"},
        {second.aside, "old"}},
       {{"f", "new"}}},
      {{{second.journal, JournalOf(u"f")}, {second.fresh, "new"}, {second.aside, "old"}}, {{"f", "new"}}},
      // Strangers: side names without a journal, what is no journal, and the journal of another name.
      {{{"f", "old"}, {fresh, "a stranger"}, {aside, "another"}, {"f~new", "mine"}, {"f~old", "mine too"}},
       {{"f", "old"}, {fresh, "a stranger"}, {aside, "another"}, {"f~new", "mine"}, {"f~old", "mine too"}}},
      {{{"f", "old"}, {journal, "no journal"}, {fresh, "a stranger"}},
       {{"f", "old"}, {journal, "no journal"}, {fresh, "a stranger"}}},
      {{{"f", "old"}, {journal, JournalOf(u"g")}, {fresh, "g's"}},
       {{"f", "old"}, {journal, JournalOf(u"g")}, {fresh, "g's"}}},
      // An empty or cut-short file at the journal's name without the journal's attributes is a user's.
      {{{"f", "old"}, {journal, ""}}, {{"f", "old"}, {journal, ""}}},
      {{{"f", "old"}, {journal, JournalOf(u"f").substr(0, 12)}},
       {{"f", "old"}, {journal, JournalOf(u"f").substr(0, 12)}}},
      // A journal's side files are those of its own slot, never another's.
      {{{"f", "old"}, {second.journal, JournalOf(u"f")}, {fresh, "a stranger"}, {aside, "another"}},
       {{"f", "old"}, {fresh, "a stranger"}, {aside, "another"}}},
  };
  // The same outcome is asked for on both kinds of volume, so recovery can't depend on renames
  // being possible.
  for (const bool refuses_renames : {false, true}) {
    const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
    for (const auto& [left, recovered] : kCases) {
      SCOPED_TRACE(testing::Message() << "renames " << !refuses_renames << ", " << testing::PrintToString(left));
      Mount(left);
      EXPECT_TRUE(FileReplacement::Begin(u"f"));
      EXPECT_EQ(OnHost(), recovered);
      // So does a move onto the target, and a look before an open, and each leaves the strangers be.
      Files moved = left;
      moved["src"] = "moved";
      // Each way into recovery needs the interrupted state afresh, as the one before has already
      // cleared it up.
      Mount(moved);
      EXPECT_TRUE(Move(u"src", u"X:\\f"));
      // What recovery leaves, with "f" then replaced by the source: any interrupted contents of
      // "f" are superseded, while strangers stay.
      moved = recovered;
      moved["f"] = "moved";
      EXPECT_EQ(OnHost(), moved);
      Mount(left);
      EXPECT_EQ(board::ToUtf8(*SeeToReplacementsOf(*At(u"\\").OpenVolume(), u"\\f")), "\\f");
      EXPECT_EQ(OnHost(), recovered);
      // A listing of the directory, as a walk of the tree makes it, finds the target whole and no side file.
      Mount(left);
      std::set<std::string> listed;
      for (const FileInfo& entry : *ListDirectory(*At(u"\\").OpenVolume())) {
        listed.insert(board::ToUtf8(std::u16string_view(entry.Name().data(), entry.Name().size())));
      }
      EXPECT_EQ(OnHost(), recovered);
      // A target that recovery restores must already be in this very listing, not just in the next
      // one.
      EXPECT_EQ(listed.contains("f"), recovered.contains("f"));
    }
  }
}

// Between the renames of a replacement of é, which the volume also finds as É.
TEST_F(VolumeTest, EverySpellingOfANameLeadsToItsJournal) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"\u00E9");
  const Files stopped = {{journal, JournalOf(u"\u00E9")}, {fresh, "new"}, {aside, "old"}};
  Mount(stopped);
  // The returned path keeps the caller's spelling, while the file comes back under the journal's:
  // asked for as É, it is restored as é.
  EXPECT_EQ(board::ToUtf8(*SeeToReplacementsOf(*At(u"\\").OpenVolume(), u"\\\u00C9")), "\\\u00C9");
  EXPECT_EQ(OnHost(), (Files{{"\u00E9", "new"}}));
  Mount(stopped);
  EXPECT_TRUE(ReplaceFile(u"\u00C9", BytesOf(std::string("newer"))));
  EXPECT_EQ(OnHost(), (Files{{"\u00E9", "newer"}}));
}

// The side files that a journal in a directory would own if the whole of `target`, ASCII, were a name of its own.
HostSideFiles PlantedSideFilesOf(std::u16string_view target) {
  // Works out the key independently of SideFilesOf, so that slashes, dots and other characters in
  // `target` go into it like any others. The order matters: a zero byte first, then each folded
  // character, low byte before high, with each byte xored in before the multiplication. The
  // multiplication wraps at 64 bits.
  UINT64 key = 0xCBF29CE484222325;
  const auto mix = [&](UINT64 byte) { key = (key ^ byte) * 0x100000001B3; };
  mix(0);
  for (const char16_t character : target) {
    // Folds case for ASCII letters only, which is why the target has to be ASCII: "x" and "X" give
    // one key.
    const char16_t folded = character >= u'a' && character <= u'z' ? character - u'a' + u'A' : character;
    mix(folded & 0xFF);
    mix(folded >> 8);
  }
  // Sixteen digits, padded with zeros, and the terminator. A side name is thus 20 characters long:
  // a tilde, the digits, ".~" and one letter.
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016llX", static_cast<unsigned long long>(key));
  const std::string stem = std::string("~") + digits + ".~";
  return {stem + "j", stem + "n", stem + "o"};
}

// A journal whose target is no plain name of its own directory is a stranger's file, however it came there: nothing is
// done with it, and it is listed and deleted as any other file.
TEST_F(VolumeTest, AJournalThatNamesNoFileOfItsDirectoryIsAStrangers) {
  // One character more than the 255 that a name on the volume can have.
  const std::u16string longest(256, u'l');
  for (const std::u16string_view target : std::initializer_list<std::u16string_view>{
           u"../victim", u"..\\victim", u"sub/x", u"sub\\x", u".", u"..", u"x.", u"x\x01", u"x?", longest}) {
    SCOPED_TRACE(board::ToUtf8(target));
    const auto [journal, fresh, aside] = PlantedSideFilesOf(target);
    // The victims lie just where the planted targets point as seen from "d": one directory up, and
    // in a directory called "sub". The journal carries a commitment, the form that would have
    // recovery overwrite its target.
    const Files planted = {{"victim", "mine"},
                           {"sub/", ""},
                           {"sub/x", "mine"},
                           {"d/", ""},
                           {"d/f", "f"},
                           {"d/" + journal, JournalOf(target, EFI_FILE_ARCHIVE)},
                           {"d/" + fresh, "planted"},
                           {"d/" + aside, "planted"}};
    Mount(planted);
    std::set<std::string> listed;
    for (const FileInfo& entry : *ListDirectory(*At(u"d").Open())) {
      listed.insert(board::ToUtf8(std::u16string_view(entry.Name().data(), entry.Name().size())));
    }
    // Nothing is hidden from the listing: a side name is kept back only if a valid journal owns
    // it.
    EXPECT_EQ(listed, (std::set<std::string>{"f", journal, fresh, aside}));
    EXPECT_EQ(board::ToUtf8(*SeeToReplacementsOf(*At(u"\\").OpenVolume(), u"\\d\\f")), "\\d\\f");
    EXPECT_TRUE(FileReplacement::Begin(u"d\\f"));
    EXPECT_EQ(OnHost(), planted);
    Logger remover;
    remover.leave = [](const TreeEntry& entry) -> Result<void> {
      return TRY(entry.OpenWhole(kFileReadWrite)).Delete();
    };
    EXPECT_TRUE(WalkTree(At(u"d"), remover));
    // Deleting "d" removes the planted files as ordinary entries, and the deletion doesn't reach
    // the victims through them either.
    EXPECT_EQ(OnHost(), (Files{{"victim", "mine"}, {"sub/", ""}, {"sub/x", "mine"}}));
  }
}

// Where the volume can't be written, the whole contents are read from where the journal says they are, and a listing
// shows the target with their size.
TEST_F(VolumeTest, AVolumeThatCantBeRepairedShowsTheWholeContents) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"f");
  // Each pair gives the state and the name that holds the whole contents. In the third, "f" holds
  // just "ha" because its overwrite was committed and cut short, so the fresh file counts; in the
  // last, nothing was committed and "f" itself is whole.
  const std::pair<Files, std::string> kCases[] = {
      {{{journal, JournalOf(u"f")}, {fresh, "new!"}, {aside, "old"}}, fresh},
      {{{journal, JournalOf(u"f")}, {aside, "old"}}, aside},
      {{{"f", "ha"}, {journal, JournalOf(u"f", EFI_FILE_ARCHIVE)}, {fresh, "new!"}, {aside, "old"}}, fresh},
      {{{"f", "old"}, {journal, JournalOf(u"f")}, {fresh, "unfinished"}}, "f"},
  };
  for (const auto& [left, whole] : kCases) {
    SCOPED_TRACE(testing::PrintToString(left));
    Mount(left);
    // Has to follow Mount, which clears it.
    Faults::is_write_protected = true;
    const File root = *At(u"\\").OpenVolume();
    EXPECT_EQ(board::ToUtf8(*SeeToReplacementsOf(root, u"f")), whole);
    const Vector<FileInfo> listed = *ListWholeDirectory(root);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].Name(), u"f");
    // In the third case the entry "f" on the volume has 2 bytes, but the listing shows 4, the size
    // of "new!" that a reader will get.
    EXPECT_EQ(listed[0]->FileSize, left.at(whole).size());
    // Recovery's door, and a walk that opens through it, read those contents; a writer is refused.
    const auto contents = [](const Result<File>& file) {
      const Bytes bytes = *file->ReadAll();
      return std::string(bytes.Span().begin(), bytes.Span().end());
    };
    EXPECT_EQ(contents(OpenThroughRecovery(root, u"f")), left.at(whole));
    Logger reader;
    std::string read;
    reader.leave = [&](const TreeEntry& entry) -> Result<void> {
      if (!entry.info.IsDirectory()) read += contents(entry.OpenWhole());
      return {};
    };
    EXPECT_TRUE(WalkTree(At(u"\\"), reader));
    // `read` gathers every file that the walk meets, so equality also shows that no side file was
    // visited as an entry of its own.
    EXPECT_EQ(read, left.at(whole));
    EXPECT_FALSE(OpenThroughRecovery(root, u"f", kFileReadWrite));
    EXPECT_EQ(OnHost(), left);
  }
}

// A replacement that reports success is what the file holds afterwards, even where a stopped one could not be finished
// first: that one would otherwise put its own contents back over the newer ones.
TEST_F(VolumeTest, AWriteOverAStoppedReplacementThatCantBeFinishedFails) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"f");
  // An overwrite committed and stopped midway: recovery must turn "ha" into "new".
  const Files committed = {{"f", "ha"}, {journal, JournalOf(u"f", EFI_FILE_ARCHIVE)}, {fresh, "new"}, {aside, "old"}};
  for (const bool refuses_renames : {false, true}) {
    const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
    for (size_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "renames " << !refuses_renames << ", " << nth);
      Mount(committed);
      Faults::countdown = nth;
      const bool succeeded = ReplaceFile(u"f", BytesOf(std::string("newest"))).Ok();
      // Read before Clear for the same reason as in ExpectEveryStopRecovers.
      const bool has_struck = Faults::countdown == 0;
      Faults::Clear();
      // With the faults gone, the listing finishes whatever was left pending. If the new write had
      // reported success over a journal that was still there, this is where "new" would come back
      // over "newest".
      EXPECT_TRUE(ListWholeDirectory(*At(u"\\").OpenVolume()));
      const Files now = OnHost();
      // A failed write must leave the earlier replacement's contents, complete; "ha" or "old"
      // would mean that its commitment was lost.
      EXPECT_EQ(now.at("f"), succeeded ? "newest" : "new");
      if (!has_struck) break;
    }
  }
}

// Whatever a writer around the shell puts at the target, or does to it, while a replacement runs is kept: a commit
// takes only what its Begin found, and a rename refused at the target's name is no sign that the volume can't rename.
TEST_F(VolumeTest, ACommitTakesOnlyWhatItsBeginFound) {
  const auto create = [](UINT64 attributes) {
    return [attributes](FileRef root) -> Result<void> {
      const File made = TRY(root.Open(u"f", kFileCreate, attributes));
      // Attributes of 0 make a plain file with contents of its own; the other value used here
      // makes a directory, which takes none.
      return attributes == 0 ? made.Write(BytesOf(AsciiView("theirs"))) : Result<void>();
    };
  };
  const auto remove = [](FileRef root) -> Result<void> { return TRY(root.Open(u"f", kFileReadWrite)).Delete(); };
  const auto lock = [](FileRef root) -> Result<void> {
    const File file = TRY(root.Open(u"f", kFileReadWrite));
    FileInfo info = TRY(file.Info());
    info->Attribute |= EFI_FILE_READ_ONLY;
    return file.SetInfo(info);
  };
  // Captures by value, as the returned function outlives this call.
  const auto remove_and_create = [=](UINT64 attributes) {
    return [=](FileRef root) -> Result<void> {
      TRY(remove(root));
      return create(attributes)(root);
    };
  };
  // What is there at Begin, what the other writer does before Commit, and what must remain. A file
  // that appeared is not overwritten, one that was removed is not brought back, and one that was
  // locked or became a directory is left so.
  const std::tuple<Files, std::function<Result<void>(FileRef)>, Files> kCases[] = {
      {{}, create(0), {{"f", "theirs"}}},
      {{}, create(EFI_FILE_DIRECTORY), {{"f/", ""}}},
      {{{"f", "old"}}, remove, {}},
      {{{"f", "old"}}, lock, {{"f", "old"}}},
      {{{"f", "old"}}, remove_and_create(EFI_FILE_DIRECTORY), {{"f/", ""}}},
  };
  for (const bool refuses_renames : {false, true}) {
    const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
    for (const auto& [before, meanwhile, after] : kCases) {
      SCOPED_TRACE(testing::Message() << "renames " << !refuses_renames << ", " << testing::PrintToString(after));
      Mount(before);
      // Optional so that it can be ended before the host is read; ending it clears away its side
      // files, and `after` contains none.
      std::optional<FileReplacement> replacement = *FileReplacement::Begin(u"f");
      ASSERT_TRUE(replacement->Write(BytesOf(AsciiView("new"))));
      ASSERT_TRUE(meanwhile(*At(u"\\").OpenVolume()));
      // The status is the same on both kinds of volume: the refusal comes from the changed target,
      // not from how the contents would be put in place.
      EXPECT_EQ(replacement->Commit().Status(), EFI_ACCESS_DENIED);
      replacement.reset();
      EXPECT_EQ(OnHost(), after);
    }
  }
}

// Until its replacement ends, no other writes the name, moves onto it or moves it away, whatever its spelling; readers
// read the old file, and other names are free.
TEST_F(VolumeTest, ARunningReplacementHoldsItsName) {
  Mount({{"f", "old"}, {"s", "source"}});
  std::optional<FileReplacement> running = *FileReplacement::Begin(u"f");
  // The name is held by what it means on the volume, so "F" is as taken as "f".
  EXPECT_EQ(FileReplacement::Begin(u"F").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(Move(u"s", u"X:\\f").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(Move(u"f", u"X:\\g").Status(), EFI_ACCESS_DENIED);
  const File root = *At(u"\\").OpenVolume();
  // A change of attributes is let through while the replacement runs, unlike the writes and moves
  // above.
  EXPECT_EQ(SeeToReplacementsFor(root, u"\\f", Intent::kAttributes).Status(), EFI_SUCCESS);
  EXPECT_EQ(board::ToUtf8(*SeeToReplacementsOf(root, u"\\f")), "\\f");
  EXPECT_TRUE(ReplaceFile(u"g", BytesOf(AsciiView("g"))));
  ASSERT_TRUE(running->Write(BytesOf(AsciiView("new"))));
  EXPECT_TRUE(running->Commit());
  // The name is released when the replacement object ends, so this must come before the move onto
  // "f".
  running.reset();
  EXPECT_TRUE(Move(u"s", u"X:\\f"));
  EXPECT_EQ(OnHost(), (Files{{"f", "source"}, {"g", "g"}}));
}

// A removal goes ahead only once no journal of the name is left: one that stayed would bring a file back.
TEST_F(VolumeTest, ARemovalWaitsForEveryJournalOfTheName) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"f");
  const Files stopped = {{journal, JournalOf(u"f")}, {fresh, "new"}, {aside, "old"}};
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    Mount(stopped);
    const File root = *At(u"\\").OpenVolume();
    Faults::countdown = nth;
    // Stopped between its renames, this replacement has no "f" but a journal that would produce
    // one. Success must therefore mean that "f" is back as "new" and the journal and side files
    // are gone, so that a removal which follows stays final.
    const Result<void> seen = SeeToReplacementsFor(root, u"\\f", Intent::kRemoval);
    const bool has_struck = Faults::countdown == 0;
    Faults::Clear();
    // A failure is acceptable at any step and nothing is asked of the volume then, since the
    // caller won't go on to remove anything.
    if (seen) EXPECT_EQ(OnHost(), (Files{{"f", "new"}}));
    if (!has_struck) break;
  }
}

TEST_F(VolumeTest, StrangersAtEverySaltOfASlotPassItOn) {
  const auto [journal, fresh, aside] = HostSideFilesOf(u"f");
  Files strangers = {{"f", "old"}, {fresh, "a stranger"}};
  // Together with the name without a digit, this takes 11 fresh names of the first slot.
  for (char digit = '0'; digit <= '9'; ++digit) strangers[fresh + digit] = "a stranger";
  Mount(strangers);
  EXPECT_TRUE(ReplaceFile(u"f", BytesOf(std::string("new"))));
  strangers["f"] = "new";
  // The replacement went through by way of other names, and every stranger still has its contents.
  EXPECT_EQ(OnHost(), strangers);
}

TEST_F(VolumeTest, AStrangersFilesOfSideNamesAreFilesLikeAnyOther) {
  const std::string aside = HostSideFilesOf(u"x").aside;
  const std::u16string aside_name = board::FromUtf8(aside).value();
  for (const bool refuses_renames : {false, true}) {
    const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
    Mount({{"x", "old x"}, {"x~old", "mine"}, {aside, "also mine"}});
    // "x~old" only resembles a side file, and the real aside name has no journal here. The first
    // is an ordinary source, and the second must not be used or cleared away.
    EXPECT_TRUE(Move(u"x~old", u"X:\\x"));
    EXPECT_EQ(OnHost(), (Files{{"x", "mine"}, {aside, "also mine"}}));
    EXPECT_TRUE(ReplaceFile(u"x", BytesOf(std::string("newer"))));
    EXPECT_EQ(OnHost(), (Files{{"x", "newer"}, {aside, "also mine"}}));
    // Even a file with the exact name of a side file can be moved away like any other.
    EXPECT_TRUE(Move(aside_name, u"X:\\x"));
    EXPECT_EQ(OnHost(), (Files{{"x", "also mine"}}));
  }
}

// Names of 255 characters, the most that a volume holds, can be replaced and moved onto.
TEST_F(VolumeTest, TheLongestNamesAreReplaced) {
  const std::string longest(255, 'l');
  const std::u16string shell_name(255, u'l');
  for (const bool refuses_renames : {false, true}) {
    const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
    Mount({{"src", "moved"}});
    // The first call makes the file and the second replaces it, so both paths are tried with a
    // name that leaves no room for a suffix.
    EXPECT_TRUE(ReplaceFile(shell_name, BytesOf(std::string("new"))));
    EXPECT_TRUE(ReplaceFile(shell_name, BytesOf(std::string("newer"))));
    EXPECT_EQ(OnHost(), (Files{{"src", "moved"}, {longest, "newer"}}));
    EXPECT_TRUE(Move(u"src", (u"X:\\" + shell_name).c_str()));
    EXPECT_EQ(OnHost(), (Files{{longest, "moved"}}));
  }
}

TEST_F(VolumeTest, AFullVolumeOrAnAbandonedDraftLeavesTheOldFile) {
  const Files files = {{"file", "old"}, {"other", "a stranger"}};
  for (const bool refuses_renames : {false, true}) {
    // Whatever the volume says of its room.
    for (const bool overstates_room : {false, true}) {
      SCOPED_TRACE(testing::Message() << "renames " << !refuses_renames << ", overstates " << overstates_room);
      const ScopedValue refusal(Faults::refuses_renames, refuses_renames);
      const ScopedValue overstating(Faults::overstates_room, overstates_room);
      // 64 KiB is 65,536 bytes, so the 100,000 bytes written below can't fit under any
      // circumstances.
      Mount(files, 64 * 1024);
      EXPECT_EQ(ReplaceFile(u"file", BytesOf(std::string(100'000, 'n'))).Status(), EFI_VOLUME_FULL);
      EXPECT_EQ(OnHost(), files);
      EXPECT_EQ(ReplaceFile(u"new", BytesOf(std::string(100'000, 'n'))).Status(), EFI_VOLUME_FULL);
      EXPECT_EQ(OnHost(), files);
      // Room for the new contents beside the old, but not for a second copy of them.
      EXPECT_EQ(ReplaceFile(u"file", BytesOf(std::string(40'000, 'n'))).Status(),
                refuses_renames ? EFI_VOLUME_FULL : EFI_SUCCESS);
      if (refuses_renames) EXPECT_EQ(OnHost(), files);
      // The previous write may have succeeded, so the volume is set up anew.
      Mount(files, 64 * 1024);
      // The temporary ends here without a Commit, and its draft has to vanish with it.
      EXPECT_TRUE(FileReplacement::Begin(u"file")->Write(BytesOf(u'n')));
      EXPECT_EQ(OnHost(), files);
    }
  }
}

TEST_F(VolumeTest, AReplacementMayKeepTheAttributesOfTheOldFile) {
  Mount({});
  EXPECT_TRUE(ShellLibOpenFileByName(u"kept", kFileCreate, EFI_FILE_HIDDEN | EFI_FILE_SYSTEM));
  EXPECT_TRUE(ShellLibOpenFileByName(u"fresh", kFileCreate, EFI_FILE_HIDDEN));
  for (const auto& [name, attributes] : {std::pair{u"kept", FileReplacement::Attributes::kKept},
                                         std::pair{u"fresh", FileReplacement::Attributes::kFresh}}) {
    FileReplacement replacement = *FileReplacement::Begin(name, attributes);
    EXPECT_TRUE(replacement.Write(BytesOf(u'n')));
    EXPECT_TRUE(replacement.Commit());
  }
  EXPECT_EQ(ShellLibOpenFileByName(u"kept")->Info()->Get()->Attribute, EFI_FILE_HIDDEN | EFI_FILE_SYSTEM);
  // With kFresh the hidden attribute of the old file is dropped, and the new one has just the
  // archive attribute.
  EXPECT_EQ(ShellLibOpenFileByName(u"fresh")->Info()->Get()->Attribute, EFI_FILE_ARCHIVE);
}

TEST_F(VolumeTest, WhatMustNotBeReplacedIsRefused) {
  Mount({{"a", "a"}, {"d/f", "f"}});
  EXPECT_TRUE(ShellLibOpenFileByName(u"locked", kFileCreate, EFI_FILE_READ_ONLY));
  // Taken after "locked" is made, so that it is part of the final comparison.
  const Files before = OnHost();
  // A read-only file, a directory and the root of the volume: each is refused both to a
  // replacement and to a move.
  for (const TextView target : {u"locked", u"d", u"\\"}) {
    EXPECT_EQ(ReplaceFile(target, {}).Status(), EFI_ACCESS_DENIED);
    EXPECT_EQ(Move(u"a", target).Status(), EFI_ACCESS_DENIED);
  }
  // The target lies inside the source, though neither the mapping nor the case matches; a
  // directory can't be moved into itself.
  EXPECT_EQ(Move(u"d", u"X:\\D\\sub").Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Move(u"a", u"FS1:\\a").Status(), EFI_INVALID_PARAMETER);
  // Source and target are one file under two mappings. The move succeeds and must leave it in
  // place, not delete it as a target or as a source.
  EXPECT_TRUE(Move(u"a", u"X:\\a"));
  EXPECT_EQ(OnHost(), before);
}

}  // namespace
