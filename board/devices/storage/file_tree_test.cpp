#include "board/devices/storage/file_tree.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace board
