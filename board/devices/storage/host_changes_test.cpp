#include "board/devices/storage/host_changes.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/support/temporary_folder.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;

bool Told(HostChanges& changes, int watch) {
  const HostChanges::Changed changed = changes.Look();
  return changed.everything || std::ranges::find(changed.watches, watch) != changed.watches.end();
}

class HostChangesTest : public testing::Test {
 protected:
  HostChangesTest() {
    fs::create_directory(folder_.path() / "d");
    if (!changes_) return;
    const Descriptor directory(open((folder_.path() / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    watch_ = changes_->Watch(directory).value_or(-1);
  }

  void SetUp() override {
    if (!changes_) GTEST_SKIP() << "the host shares no ring of changes";
    ASSERT_GE(watch_, 0);
  }

  TemporaryFolder folder_;
  fs::path d_ = folder_.path() / "d";
  std::unique_ptr<HostChanges> changes_ = HostChanges::Start();
  int watch_ = -1;
};

// Each change of a name is told at once, and nothing else is: not a write to a file, nor a change beside the directory.
TEST_F(HostChangesTest, TellsEachChangeOfANameAtOnce) {
  EXPECT_FALSE(Told(*changes_, watch_));
  const std::vector<std::function<void()>> changes = {
      [&] { std::ofstream(d_ / "a") << "x"; },
      [&] { fs::rename(d_ / "a", d_ / "b"); },
      [&] { fs::rename(d_ / "b", folder_.path() / "out"); },
      [&] { fs::rename(folder_.path() / "out", d_ / "back"); },
      [&] { fs::create_directory(d_ / "sub"); },
      [&] { fs::remove(d_ / "sub"); },
      [&] { fs::remove(d_ / "back"); },
  };
  for (size_t change = 0; change < changes.size(); ++change) {
    changes[change]();
    EXPECT_TRUE(Told(*changes_, watch_)) << change;
    EXPECT_FALSE(Told(*changes_, watch_)) << change;
  }
  std::ofstream(d_ / "kept") << "";
  EXPECT_TRUE(Told(*changes_, watch_));
  std::ofstream(d_ / "kept", std::ios::app) << "more";
  std::ofstream(folder_.path() / "beside") << "";
  EXPECT_THAT(changes_->Look().watches, IsEmpty());
}

// Another thread's change, as another process's, is told by the time that this thread hears of it: here, by the time
// that a read of a pipe returns, which the changer writes to after each change. The two take turns.
TEST_F(HostChangesTest, TellsAChangeElsewhereBeforeItsNewsArrives) {
  const auto pipe = [] {
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    return std::pair{Descriptor(ends[0]), Descriptor(ends[1])};
  };
  const auto [news, teller] = pipe();
  const auto [turn, giver] = pipe();
  constexpr int kChanges = 500;
  char mark = '!';
  std::jthread changer([&] {
    char taken;
    for (int change = 0; change < kChanges; ++change) {
      std::ofstream(d_ / std::to_string(change)) << "";
      if (write(teller.get(), &mark, 1) != 1 || read(turn.get(), &taken, 1) != 1) return;
    }
  });
  for (int change = 0; change < kChanges; ++change) {
    ASSERT_EQ(read(news.get(), &mark, 1), 1);
    EXPECT_TRUE(Told(*changes_, watch_)) << change;
    ASSERT_EQ(write(giver.get(), &mark, 1), 1);
  }
}

// More changes than the ring has room for, between two looks, are still told, and so is every change after them.
TEST_F(HostChangesTest, TellsChangesPastTheRingsRoom) {
  for (int change = 0; change < 3000; ++change) std::ofstream(d_ / std::to_string(change)) << "";
  EXPECT_TRUE(Told(*changes_, watch_));
  EXPECT_FALSE(Told(*changes_, watch_));
  fs::remove(d_ / "7");
  EXPECT_TRUE(Told(*changes_, watch_));
}

TEST_F(HostChangesTest, WatchesNoFileSystemThatChangesBehindTheKernel) {
  const Descriptor processes(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(changes_->Watch(processes), std::nullopt);
}

}  // namespace
}  // namespace board
