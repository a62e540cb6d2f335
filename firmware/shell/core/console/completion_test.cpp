/*
 * Runs the completion against a real temporary folder, mounted as a volume of the simulated board
 * and mapped as FS0:. The fixture sets up devices and mapping for each test, and Offered() turns
 * the endless cycle of names into a sorted list that can be compared.
 */
#include "shell/core/console/completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/core/collation.h"
#include "board/core/machine.h"
#include "board/devices/storage/volume.h"
#include "lib/device_path/device_path.h"
#include "lib/services/protocol.h"
#include "shell/core/state/maps.h"
#include "tests/support/firmware.h"
#include "tests/support/temporary_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// FS0: holds the directories "etc" (with "init" in it) and "efi", the files "env.txt", "Eve Notes.txt" and "readme".
class CompletionTest : public testing::Test {
 protected:
  // The order matters: the folder is filled, then the devices are added, and only then is there a
  // volume handle whose device path can be mapped.
  CompletionTest() {
    for (const char* directory : {"etc", "etc/init", "efi"}) fs::create_directory(folder_.path() / directory);
    for (const char* file : {"env.txt", "Eve Notes.txt", "readme"}) std::ofstream(folder_.path() / file) << "x";
    board::AddDevice<board::Collation>();
    board::AddDevice<board::Volume>(folder_.path(), std::nullopt, 0);
    const Vector<EFI_HANDLE> volumes = *HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
    EXPECT_TRUE(ShellCommandAddMap(u"FS0:", *DevPathOfHandle(volumes[0])));
  }
  // The mappings are freed before the firmware restarts. The folder is a member, so it goes only
  // after this body has run.
  ~CompletionTest() override {
    ShellCommandFreeMaps();
    RestartFirmware();
  }

  // The names that Tab offers in turn, until they come round again.
  static std::vector<std::u16string> Offered(TextView line, size_t name_start) {
    Result<Completion> completion = Completion::Find(line);
    EXPECT_TRUE(completion) << completion.Status();
    if (!completion) return {};
    EXPECT_EQ(completion->NameStart(), name_start);
    std::vector<std::u16string> names;
    // The first name coming round again ends the loop, so the names must differ from one another.
    for (std::u16string name(completion->Next()); names.empty() || name != names.front(); name = completion->Next()) {
      names.push_back(name);
      // Keeps a cycle that never returns to its first name from running forever.
      if (names.size() > 10) break;
    }
    // Sorted, so that the tests do not depend on the order in which the search finds the files.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TemporaryFolder folder_;
};

using Names = std::vector<std::u16string>;

TEST_F(CompletionTest, OffersEachMatchInTurnAndQuotesNamesWithBlanks) {
  // Case is ignored, so "e" also finds "Eve Notes.txt". Its quote sorts before the letters, which
  // puts it first.
  EXPECT_EQ(Offered(u"type fs0:\\e", 10), (Names{u"\"Eve Notes.txt\"", u"efi", u"env.txt", u"etc"}));
  EXPECT_EQ(Offered(u"type fs0:\\r", 10), (Names{u"readme"}));
  // After cd, only directories, and never the dot entries.
  EXPECT_EQ(Offered(u"cd fs0:\\", 8), (Names{u"efi", u"etc"}));
  // Leading blanks and capitals do not hide the "cd", but the blanks do count in the name's
  // position.
  EXPECT_EQ(Offered(u"  CD fs0:\\e", 10), (Names{u"efi", u"etc"}));
  EXPECT_EQ(Offered(u"cd fs0:\\ef", 8), (Names{u"efi"}));
  EXPECT_EQ(Offered(u"cd fs0:\\etc\\", 12), (Names{u"init"}));
}

TEST_F(CompletionTest, FindsNothingWhereNoNameMatches) {
  // In turn: no name begins with x; the only match is a file, but cd wants directories; a file has
  // no entries; only dot entries could match.
  for (const TextView line : {u"type fs0:\\x", u"cd fs0:\\r", u"type fs0:\\readme\\", u"cd fs0:\\etc\\."}) {
    EXPECT_EQ(Completion::Find(line).Status(), EFI_NOT_FOUND) << std::string(line.begin(), line.end());
  }
}

}  // namespace
}  // namespace shell
