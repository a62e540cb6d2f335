#include "board/devices/storage/file_tree.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_folder.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// The host's changes are found as they are made, whether the host tells of them or each look asks it.
class FileTreeTest : public testing::TestWithParam<bool> {
 protected:
  FileTreeTest() { fs::create_directories(folder_.path() / "Dir/Sub"); }

  bool Finds(std::u16string_view path) { return static_cast<bool>(tree_.Find(tree_.root(), path)); }

  TemporaryFolder folder_;
  FileTree tree_{Descriptor(open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), GetParam()};
};

TEST_P(FileTreeTest, FindsWhatTheHostChanges) {
  const fs::path dir = folder_.path() / "Dir";
  EXPECT_FALSE(Finds(u"dir\\new.txt"));
  std::ofstream(dir / "New.txt") << "";
  EXPECT_TRUE(Finds(u"dir\\new.txt"));
  fs::remove(dir / "New.txt");
  EXPECT_FALSE(Finds(u"dir\\new.txt"));

  // A directory that the host puts in another's place is listed anew, even while the old one is still open.
  const NodePtr old_directory = *tree_.Find(tree_.root(), u"dir\\sub");
  EXPECT_FALSE(Finds(u"dir\\sub\\inside"));
  fs::rename(dir / "Sub", folder_.path() / "Old");
  fs::create_directory(dir / "Sub");
  std::ofstream(dir / "Sub/inside") << "";
  EXPECT_TRUE(Finds(u"dir\\sub\\inside"));
  std::ofstream(folder_.path() / "Old/inside") << "";
  fs::remove(dir / "Sub/inside");
  EXPECT_FALSE(Finds(u"dir\\sub\\inside"));
}

INSTANTIATE_TEST_SUITE_P(Watched, FileTreeTest, testing::Bool());

// The host's watches of this process, as its descriptors' records tell them.
int HostWatches() {
  int watches = 0;
  for (const auto& record : fs::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream lines(record.path());
    for (std::string line; std::getline(lines, line);) watches += line.starts_with("inotify wd:") ? 1 : 0;
  }
  return watches;
}

// A walk through more directories than there are descriptors kept leaves no more watches than descriptors, and a
// directory whose watch was let go still shows what the host puts in it.
TEST(FileTreeWatchesTest, WatchesNoMoreDirectoriesThanItKeepsOpen) {
  constexpr int kDirectories = 100;
  TemporaryFolder folder;
  for (int index = 0; index < kDirectories; ++index) fs::create_directory(folder.path() / std::to_string(index));
  FileTree tree(Descriptor(open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  const auto path = [](int index, std::u16string_view name) {
    const std::string number = std::to_string(index);
    return std::u16string(number.begin(), number.end()) + u"\\" + std::u16string(name);
  };
  for (int index = 0; index < kDirectories; ++index) EXPECT_FALSE(tree.Find(tree.root(), path(index, u"absent")));
  EXPECT_LE(HostWatches(), 33);
  std::ofstream(folder.path() / "0/later") << "";
  EXPECT_TRUE(tree.Find(tree.root(), path(0, u"later")));
}

// Ends the process should the host be asked again whether a file system may be watched.
bool ForbidAskingForWatches() {
  std::array<sock_filter, 4> rules = {{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fstatfs, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  }};
  const sock_fprog program{.len = rules.size(), .filter = rules.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

constexpr int kCannotForbid = 2;

void LookAgainAtAnUnwatchedDirectory() {
  FileTree tree(Descriptor(open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (tree.Find(tree.root(), u"absent")) std::_Exit(1);
  if (!ForbidAskingForWatches()) std::_Exit(kCannotForbid);
  for (int look = 0; look < 3; ++look) {
    if (tree.Find(tree.root(), u"absent")) std::_Exit(1);
  }
  std::_Exit(0);
}

// A directory that the host won't watch, as a network's, is asked about it once for each descriptor and not at each
// look, where the question may cost a trip to the server.
TEST(FileTreeWatchesTest, AsksOnceWhetherADirectoryMayBeWatched) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) LookAgainAtAnUnwatchedDirectory();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotForbid)
    GTEST_SKIP() << "the host lets no process filter calls";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
}

}  // namespace
}  // namespace board
