/*
 * Drives a mounted host folder through the firmware's file and block protocols, and checks the
 * outcome both by status and by what the host's own files hold. Each test starts with Dir, Dir/Sub
 * and Dir/File.txt, which says hello, on a volume without a capacity. Mount restarts the firmware
 * and opens the root anew, so a test can mount again with a capacity or to see what outlasts a
 * restart. Many tests change the folder behind the volume's back as well, since the volume has to
 * follow the host.
 */
#include "board/devices/storage/volume.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/xattr.h>

#include <fstream>

#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "board/devices/storage/disk.h"
#include "lib/device_path/text.h"
#include "lib/services/file.h"
#include "lib/services/protocol.h"
#include "tests/support/leaks.h"
#include "tests/support/temporary_folder.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

class VolumeTest : public testing::Test {
 protected:
  VolumeTest() {
    fs::create_directories(host_ / "Dir/Sub");
    std::ofstream(host_ / "Dir/File.txt") << "hello";
    Mount();
  }
  ~VolumeTest() override {
    // The root is let go before the firmware that opened it restarts. Both steps come before the
    // members are destroyed, so the temporary folder is still there.
    root_ = {};
    RestartFirmware();
  }

  void Mount(std::optional<UINT64> capacity = std::nullopt) {
    root_ = {};
    RestartFirmware();
    AddDevice<Volume>(host_, capacity, 0);
    root_ = *File::OpenVolume((*HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))[0]);
  }

  // Takes the result unchecked, so it is for paths that must open. Where a test expects a refusal,
  // it calls root_.Open and looks at the status.
  File Open(const CHAR16* path, UINT64 mode = kFileReadWrite) { return *root_.Open(path, mode); }

  // A file that is missing or can't be read gives an empty string, just as an empty file does.
  std::string OnHost(const fs::path& name) {
    std::ifstream file(host_ / name);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  static std::vector<std::string> Names(FileRef directory) {
    std::vector<std::string> names;
    // Starts the listing over, so one handle can be listed again after a change. The names keep
    // the order of the reads, which the tests check too.
    EXPECT_TRUE(directory.Seek(0));
    while (const auto entry = *directory.NextEntry()) names.push_back(ToUtf8(entry->Name()));
    return names;
  }

  // Empty at the end.
  static std::string NextName(FileRef directory) {
    const std::optional<FileInfo> entry = *directory.NextEntry();
    return entry ? ToUtf8(entry->Name()) : "";
  }

  // Sends back the record just read with another name, so nothing else is asked to change. A name
  // with a leading backslash counts from the root, another from the directory that holds the file.
  static EFI_STATUS Rename(FileRef file, TextView name) { return file.SetInfo(*file.Info()->WithName(name)).Status(); }

  // The type comes from the field alone, so that a plain 0 or a braced time converts to it.
  template <typename Field>
  static EFI_STATUS Change(FileRef file, Field EFI_FILE_INFO::* field, std::type_identity_t<Field> value) {
    FileInfo info = *file.Info();
    // The operator ->* does not pass through an overloaded ->, so the pointer is fetched by hand.
    info.operator->()->*field = value;
    return file.SetInfo(info).Status();
  }

  static EFI_STATUS Write(FileRef file, std::string_view text) { return file.Write(BytesOf(text)).Status(); }
  // The free space is at byte 24 of the record: after the size, the read-only flag with its
  // padding, and the volume's size, eight bytes each.
  UINT64 FreeSpace() { return *ReadAt<UINT64>(BytesOf(*root_.RawInfo(EFI_FILE_SYSTEM_INFO_ID)), 24); }

  TemporaryFolder folder_;
  // One level below the temporary folder, so that a test can put things beside the volume. It is
  // built from folder_ and must be declared after it.
  fs::path host_ = folder_.path() / "volume";
  File root_;
};

TEST_F(VolumeTest, OpensPathsAsFatDoes) {
  // A null name stands for a path that must not be found. Each part has to exist, even one that a
  // later .. takes back, as in dir\missing\.. here. Spaces before a name and dots or spaces after
  // it are dropped, and a slash separates nothing. From an open file, . is the file itself and ..
  // its directory.
  const struct {
    const CHAR16* from;
    const CHAR16* path;
    const char* name;
  } cases[] = {
      {u"", u"\\", ""},
      {u"", u"dir\\FILE.TXT", "File.txt"},
      {u"", u"\\dir\\.\\sub\\..\\sub\\", "Sub"},
      {u"", u" dir. \\file.txt.", "File.txt"},
      {u"dir\\sub", u"\\dir", "Dir"},
      {u"dir\\sub", u"..\\..", ""},
      {u"dir\\file.txt", u".", "File.txt"},
      {u"dir\\file.txt", u"..", "Dir"},
      {u"dir\\file.txt", u"sub", nullptr},
      {u"", u"dir\\missing\\..", nullptr},
      {u"", u"dir/file.txt", nullptr},
  };
  for (const auto& [from, path, name] : cases) {
    const Result<File> file = Open(from).Open(path);
    EXPECT_EQ(file.Status(), name != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND) << ToUtf8(path);
    if (file && name != nullptr) EXPECT_EQ(ToUtf8(file->Info()->Name()), name);
  }
}

TEST_F(VolumeTest, CreatesNeitherParentsNorImpossibleNamesAndNeverTruncates) {
  // Creating a file that exists opens it, with its five bytes still there.
  EXPECT_EQ(Open(u"DIR\\file.TXT", kFileCreate).Info()->Get()->FileSize, 5U);
  EXPECT_TRUE(root_.Open(u"\\dir\\Né\\", kFileCreate, EFI_FILE_DIRECTORY));
  EXPECT_TRUE(fs::is_directory(host_ / "Dir/Né"));
  EXPECT_TRUE(root_.Open(std::u16string(255, u'n').c_str(), kFileCreate));
  EXPECT_EQ(root_.Open(u"no\\parent", kFileCreate).Status(), EFI_NOT_FOUND);
  // In turn: a forbidden character, a slash, a name of which nothing is left without its trailing
  // dots, half a surrogate pair, and one unit more than the 255 that passed above.
  for (const std::u16string& name :
       {std::u16string(u"a*"), {u"a/b"}, {u"..."}, {u"\xD800"}, std::u16string(256, u'n')}) {
    EXPECT_EQ(root_.Open(name.c_str(), kFileCreate).Status(), EFI_INVALID_PARAMETER);
  }
  // Writing without reading is no valid mode.
  EXPECT_EQ(root_.Open(u"dir", EFI_FILE_MODE_WRITE).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(root_.Open(u"x", kFileCreate, EFI_FILE_RESERVED).Status(), EFI_INVALID_PARAMETER);

  // Declared before the failure, so it is destroyed after it and checks once allocations work
  // again. A create that runs out of memory must not leave a file on the host either.
  const LeakCheck leak_check;
  const FailingAllocation failure(1);
  EXPECT_EQ(root_.Open(u"x", kFileCreate).Status(), EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(fs::exists(host_ / "x"));
}

TEST_F(VolumeTest, NothingLeadsOutOfTheFolder) {
  std::ofstream(folder_.path() / "secret") << "secret";
  fs::create_symlink("../secret", host_ / "link");
  fs::create_directory_symlink("..", host_ / "up");
  mkfifo((host_ / "fifo").c_str(), 0600);
  // Links and pipes are left out of the listing, not just refused when opened.
  EXPECT_THAT(Names(root_), ElementsAre("Dir"));
  const File file = Open(u"dir\\file.txt");
  for (const CHAR16* path :
       {u"\\..\\secret", u"\\../secret", u"\\.. \\secret", u"\\link", u"\\up\\secret", u"\\fifo"}) {
    // Opened with create, so a path that is merely not found must not make something new either.
    // The one with a space after the dots would become .. once trimmed.
    EXPECT_FALSE(root_.Open(path, kFileCreate)) << ToUtf8(path);
    EXPECT_NE(Rename(file, path), EFI_SUCCESS) << ToUtf8(path);
  }

  // Nor does a link that takes the place of a file which is open.
  const File unread = Open(u"new", kFileCreate);
  // The handle now belongs to a file that is gone, while its name leads outside. A write that went
  // by the name alone would spoil the secret.
  fs::remove(host_ / "new");
  fs::create_symlink("../secret", host_ / "new");
  EXPECT_FALSE(root_.Open(u"new"));
  EXPECT_NE(Write(unread, "spoilt"), EFI_SUCCESS);
  EXPECT_EQ(OnHost("../secret"), "secret");
}

TEST_F(VolumeTest, ListsDirectoriesWhileTheyChange) {
  const File directory = Open(u"dir");
  EXPECT_THAT(Names(directory), ElementsAre(".", "..", "File.txt", "Sub"));
  // Made on the host directly, so the volume has to notice by itself. The new name sorts before
  // File.txt because case doesn't count.
  std::ofstream(host_ / "Dir/added") << "";
  fs::remove(host_ / "Dir/Sub");
  EXPECT_THAT(Names(directory), ElementsAre(".", "..", "added", "File.txt"));

  EXPECT_TRUE(directory.Seek(0));
  UINTN size = 0;
  EXPECT_EQ(directory.Get()->Read(directory.Get(), &size, nullptr), EFI_BUFFER_TOO_SMALL);
  // The size asked for is the fixed part and four bytes, for the dot and its terminator.
  EXPECT_EQ(size, SIZE_OF_EFI_FILE_INFO + sizeof(u"."));
  // Deletes while the same handle reads on: an entry that goes must not make the reader skip the
  // next.
  while (const auto entry = *directory.NextEntry()) {
    if (!entry->IsDotEntry()) EXPECT_TRUE(directory.Open(entry->Name().data(), kFileReadWrite)->Delete());
  }
  EXPECT_TRUE(fs::is_empty(host_ / "Dir"));
  // A directory can be sought to its start and nowhere else.
  EXPECT_EQ(directory.Seek(1).Status(), EFI_UNSUPPORTED);
}

// Two readers at different places, with names that come and go between their reads, and names that differ only by case:
// the least of those is listed, or the one listed already.
TEST_F(VolumeTest, ListsForEachReaderAndEachNameOnce) {
  std::ofstream(host_ / "Dir/b.txt") << "";
  std::ofstream(host_ / "Dir/B.TXT") << "";
  const File first = Open(u"dir");
  const File second = Open(u"dir");
  // The first reader now stands after B.TXT and the second after File.txt. Names that appear
  // between the two places are still ahead of the first and already behind the second.
  for (const char* name : {".", "..", "B.TXT"}) EXPECT_EQ(NextName(first), name);
  for (const char* name : {".", "..", "B.TXT", "File.txt"}) EXPECT_EQ(NextName(second), name);
  std::ofstream(host_ / "Dir/c") << "";
  EXPECT_EQ(NextName(first), "c");
  Open(u"dir\\d", kFileCreate);
  EXPECT_EQ(NextName(first), "d");
  std::ofstream(host_ / "Dir/e") << "";
  EXPECT_EQ(NextName(first), "e");
  // Goes straight on to Sub, as c, d and e sort before the place it has reached.
  EXPECT_EQ(NextName(second), "Sub");
  EXPECT_EQ(NextName(first), "File.txt");
  EXPECT_EQ(NextName(second), "");

  // With B.TXT gone, the name it hid is listed. When it returns, b.txt keeps its place, though
  // B.TXT is the lesser of the two.
  fs::remove(host_ / "Dir/B.TXT");
  EXPECT_THAT(Names(first), ElementsAre(".", "..", "b.txt", "c", "d", "e", "File.txt", "Sub"));
  std::ofstream(host_ / "Dir/B.TXT") << "";
  EXPECT_THAT(Names(second), ElementsAre(".", "..", "b.txt", "c", "d", "e", "File.txt", "Sub"));
}

TEST_F(VolumeTest, ReadsWritesAndResizes) {
  const File file = Open(u"dir\\file.txt");
  // The largest position means the end, here 5, so the write makes the file six bytes long.
  EXPECT_TRUE(file.Seek(UINT64_MAX));
  EXPECT_EQ(Write(file, "!"), EFI_SUCCESS);
  EXPECT_TRUE(file.Seek(8));
  UINT8 byte = 0;
  // Reading from beyond the end, at 8 of 6, is an error. The write there fills bytes 6 and 7 with
  // zeros and ends at 9, and a read exactly at the end gives no bytes and no error.
  EXPECT_EQ(file.Read(MutableBytesOf(byte)).Status(), EFI_DEVICE_ERROR);
  EXPECT_EQ(Write(file, "z"), EFI_SUCCESS);
  EXPECT_EQ(*file.Read(MutableBytesOf(byte)), 0U);
  EXPECT_EQ(OnHost("Dir/File.txt"), std::string("hello!\0\0z", 9));
  // Cut to two bytes and grown to three, the file ends in a zero and not in the l that was there.
  EXPECT_EQ(Change(file, &EFI_FILE_INFO::FileSize, 2), EFI_SUCCESS);
  EXPECT_EQ(Change(file, &EFI_FILE_INFO::FileSize, 3), EFI_SUCCESS);
  EXPECT_EQ(OnHost("Dir/File.txt"), std::string("he\0", 3));
  // Three bytes from here would carry the end past 64 bits, back round to 1. That has to count as
  // full.
  EXPECT_TRUE(file.Seek(UINT64_MAX - 1));
  EXPECT_EQ(Write(file, "far"), EFI_VOLUME_FULL);

  const File reader = Open(u"dir\\file.txt", EFI_FILE_MODE_READ);
  EXPECT_EQ(Write(reader, "no"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Change(reader, &EFI_FILE_INFO::FileSize, 0), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(reader, u"other"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Write(root_, "no"), EFI_UNSUPPORTED);
}

TEST_F(VolumeTest, RenamesAndDeletesUnderOpenHandles) {
  const File file = Open(u"dir\\file.txt");
  const File directory = Open(u"dir");
  // Taken by Sub, whatever the case. Next come a directory moved into its own subfolder and a new
  // name for the root.
  EXPECT_EQ(Rename(file, u"sub"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(directory, u"dir\\sub\\inside"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(root_, u"root"), EFI_ACCESS_DENIED);
  // Matches only the file itself, so a change of case is no clash.
  EXPECT_EQ(Rename(file, u"FILE.txt"), EFI_SUCCESS);
  EXPECT_EQ(Rename(Open(u"dir\\file.txt"), u"\\dir\\sub\\moved"), EFI_SUCCESS);
  EXPECT_EQ(Rename(directory, u"Top"), EFI_SUCCESS);
  // Opened before its file was moved and the folder above it renamed, the handle still reaches the
  // file and writes at its own position, 0.
  EXPECT_EQ(Write(file, "J"), EFI_SUCCESS);
  EXPECT_EQ(OnHost("Top/Sub/moved"), "Jello");
  EXPECT_THAT(Names(directory), ElementsAre(".", "..", "Sub"));

  EXPECT_EQ(Open(u"top\\sub").Delete().Status(), EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(Open(u"\\").Delete().Status(), EFI_WARN_DELETE_FAILURE);
  // Two handles, file and stale, outlive the deletion of their file. The new file of the same name
  // must be neither written nor deleted through them.
  File stale = Open(u"top\\sub\\moved");
  EXPECT_TRUE(Open(u"top\\sub\\moved").Delete());
  EXPECT_EQ(Write(Open(u"top\\sub\\moved", kFileCreate), "successor"), EFI_SUCCESS);
  EXPECT_EQ(Write(file, "x"), EFI_DEVICE_ERROR);
  EXPECT_EQ(stale.Delete().Status(), EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(OnHost("Top/Sub/moved"), "successor");
}

TEST_F(VolumeTest, KeepsAttributesTimesAndTheLabel) {
  const auto attributes = [this](const CHAR16* path) {
    return Open(path, EFI_FILE_MODE_READ).Info()->Get()->Attribute;
  };
  const EFI_TIME time{.Year = 2001, .Month = 2, .Day = 3, .Hour = 4, .TimeZone = EFI_UNSPECIFIED_TIMEZONE};
  EXPECT_EQ(attributes(u"dir\\file.txt"), EFI_FILE_ARCHIVE);
  EXPECT_EQ(Change(Open(u"dir\\file.txt"), &EFI_FILE_INFO::ModificationTime, time), EFI_SUCCESS);
  // Month and day are zero here, which makes the time invalid.
  EXPECT_EQ(Change(Open(u"dir"), &EFI_FILE_INFO::ModificationTime, {.Year = 2001}), EFI_INVALID_PARAMETER);
  // A directory can't lose its directory bit. The value after it, 0x50, has that bit and one that
  // isn't defined.
  EXPECT_EQ(Change(Open(u"dir"), &EFI_FILE_INFO::Attribute, 0), EFI_ACCESS_DENIED);
  EXPECT_EQ(Change(Open(u"dir"), &EFI_FILE_INFO::Attribute, 0x50), EFI_INVALID_PARAMETER);
  // Read-only, hidden and system, without archive. A handle opened for reading may set attributes,
  // or a read-only file could never be made writable again, as is done further down.
  EXPECT_EQ(Change(Open(u"dir\\file.txt", EFI_FILE_MODE_READ), &EFI_FILE_INFO::Attribute, 0x07), EFI_SUCCESS);
  const auto set_label = [this](ByteSpan text) {
    return root_.Get()->SetInfo(root_.Get(), &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, text.size(), text.data());
  };
  EXPECT_EQ(set_label(BytesOf(u"Étiquette")), EFI_SUCCESS);
  // Twelve characters, one more than a FAT label holds. The next label is cut after two
  // characters, before its terminator.
  EXPECT_EQ(set_label(BytesOf(u"twelve chars")), EFI_INVALID_PARAMETER);
  EXPECT_EQ(set_label(BytesOf(u"no end").first(4)), EFI_BAD_BUFFER_SIZE);

  // Only a host with extended attributes keeps them beyond the process.
  if (listxattr(host_.c_str(), nullptr, 0) > 0) Mount();
  EXPECT_TRUE(BytesEqual(BytesOf(*root_.RawInfo(EFI_FILE_SYSTEM_VOLUME_LABEL_ID)), BytesOf(u"Étiquette")));
  EXPECT_EQ(attributes(u"dir\\file.txt"), 0x07U);
  // The change of attributes came after the time was set and must have left it alone.
  EXPECT_TRUE(BytesEqual(BytesOf(root_.Open(u"dir\\file.txt")->Info()->Get()->ModificationTime), BytesOf(time)));
  EXPECT_EQ(root_.Open(u"dir\\file.txt", kFileReadWrite).Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(root_.Open(u"dir\\file.txt")->Delete().Status(), EFI_WARN_DELETE_FAILURE);

  EXPECT_EQ(Change(Open(u"dir\\file.txt", EFI_FILE_MODE_READ), &EFI_FILE_INFO::Attribute, 0), EFI_SUCCESS);
  EXPECT_EQ(Write(Open(u"dir\\file.txt"), "x"), EFI_SUCCESS);
  // The attributes were just set to 0, so it is the write that brought archive back.
  EXPECT_EQ(attributes(u"dir\\file.txt"), EFI_FILE_ARCHIVE);
}

TEST_F(VolumeTest, FillsUp) {
  Mount(2048);
  // Of four clusters of 512 bytes, File.txt takes one for its five bytes, and the directories take
  // none.
  EXPECT_EQ(FreeSpace(), 1536U);
  File file = Open(u"large", kFileCreate);
  // 1025 bytes need three clusters, all that was free. The last has 511 bytes left, so 512 more
  // are refused whole and 511 fit.
  EXPECT_EQ(Write(file, std::string(1025, 'x')), EFI_SUCCESS);
  EXPECT_EQ(FreeSpace(), 0U);
  EXPECT_EQ(Write(file, std::string(512, 'y')), EFI_VOLUME_FULL);
  EXPECT_EQ(Write(file, std::string(511, 'y')), EFI_SUCCESS);
  EXPECT_EQ(Change(file, &EFI_FILE_INFO::FileSize, 1537), EFI_VOLUME_FULL);
  // One byte keeps one cluster, which frees the other two.
  EXPECT_EQ(Change(file, &EFI_FILE_INFO::FileSize, 1), EFI_SUCCESS);
  EXPECT_EQ(FreeSpace(), 1024U);
  EXPECT_TRUE(file.Delete());
  EXPECT_EQ(FreeSpace(), 1536U);
}

TEST_F(VolumeTest, HoldsMoreFilesOpenThanTheHostAllows) {
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  // Only the soft limit drops. With the hard one as it was, the process can raise it again at the
  // end.
  const rlimit low{64, saved.rlim_max};
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<File> files;
  files.reserve(300);
  for (int i = 0; i < 300; ++i) files.push_back(Open(FromUtf8("dir\\sub\\" + std::to_string(i))->c_str(), kFileCreate));
  // Moves the parent of all 300 files while they are open. Each then writes its own name, which
  // shows that no handle has strayed to another file.
  EXPECT_EQ(Rename(Open(u"dir"), u"moved"), EFI_SUCCESS);
  for (const File& file : files) EXPECT_EQ(Write(file, ToUtf8(file.Info()->Name())), EFI_SUCCESS);
  EXPECT_EQ(OnHost("moved/Sub/7"), "7");
  setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(VolumeTest, SitsOnAPartitionBesideRawDisks) {
  // 1112 bytes: two whole blocks and 88 bytes that belong to none.
  std::ofstream(host_ / "disk") << std::string(512, 'a') << std::string(600, 'b');
  // 1 MiB is 0x800 blocks, the length in the partition's path and in its table entry below.
  Mount(1 << 20);
  AddDevice<Disk>(host_ / "disk", 1);
  const Vector<EFI_HANDLE> handles = *HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID);
  std::vector<std::string> paths;
  for (EFI_HANDLE handle : handles) paths.push_back(ToUtf8(*DevPathRenderText(*DevPathOfHandle(handle))));
  const std::string controller = "PciRoot(0x0)/Pci(0x1F,0x2)/";
  // An assertion that stops the test, since the handles are picked by their place in this list.
  ASSERT_THAT(paths, ElementsAre(controller + "Sata(0x0,0xFFFF,0x0)",
                                 controller + "Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0x4F525630,0x800,0x800)",
                                 controller + "Sata(0x1,0xFFFF,0x0)"));

  std::string block(512, 0);
  auto* table = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(handles[0]);
  EXPECT_EQ(table->ReadBlocks(table, 0, 0, 512, block.data()), EFI_SUCCESS);
  // The first partition entry and the two closing bytes. The length is given because the text is
  // full of zeros, at which it would otherwise end.
  EXPECT_EQ(block.substr(446, 16) + block.substr(510),
            std::string("\0\0\0\0\xEF\0\0\0\0\x08\0\0\0\x08\0\0\x55\xAA", 18));
  EXPECT_EQ(table->WriteBlocks(table, 0, 0, 512, block.data()), EFI_WRITE_PROTECTED);

  auto* disk = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(handles[2]);
  EXPECT_EQ(disk->Media->LastBlock, 1U);
  EXPECT_EQ(disk->ReadBlocks(disk, 0, 1, 512, block.data()), EFI_SUCCESS);
  // Copies the block of b's just read over the a's, so the file ends up all b's, its odd tail
  // untouched.
  EXPECT_EQ(disk->WriteBlocks(disk, 0, 0, 512, block.data()), EFI_SUCCESS);
  EXPECT_EQ(disk->WriteBlocks(disk, 0, 1, 1024, block.data()), EFI_INVALID_PARAMETER);
  // This block times 512 is 2 to the 64th, which wraps to 0. Unchecked, the write would land on
  // the first block.
  EXPECT_EQ(disk->WriteBlocks(disk, 0, UINT64{1} << 55, 512, block.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(disk->ReadBlocks(disk, 0, 0, 100, block.data()), EFI_BAD_BUFFER_SIZE);
  // The media id is not the disk's current one.
  EXPECT_EQ(disk->ReadBlocks(disk, 7, 0, 512, block.data()), EFI_MEDIA_CHANGED);
  EXPECT_EQ(OnHost("disk"), std::string(1112, 'b'));
}

}  // namespace
}  // namespace board
