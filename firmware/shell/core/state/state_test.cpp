#include <gtest/gtest.h>

#include <array>
#include <string>

#include "lib/base/bytes.h"
#include "shell/core/state/handle_paths.h"
#include "shell/core/state/hex_dump.h"
#include "tests/support/leaks.h"

namespace shell {
namespace {

TEST(HexDump, ShowsSixteenBytesALine) {
  String text = *String::Copy(u"before\r\n");
  ASSERT_TRUE(ShellCommandHexDumpToString(text, 2, 0x1'0000'0100, BytesOf(AsciiView("0123456789ABCDEFz{\x1f "))));
  EXPECT_EQ(text.View(),
            u"before\r\n"
            u"  00000100: 30 31 32 33 34 35 36 37-38 39 41 42 43 44 45 46  *0123456789ABCDEF*\r\n"
            u"  00000110: 7A 7B 1F 20                                      *z.. *\r\n");
}

TEST(HandlePaths, KeepsEachPathWhileOthersComeAndGo) {
  const LeakCheck leak_check;
  static std::array<EFI_FILE_PROTOCOL, 1000> files;
  const auto path_of = [](size_t index) { return std::u16string(1, static_cast<char16_t>(u'A' + index)); };
  for (size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(ShellCommandFileToHandle(&files[i], path_of(i)));
  for (size_t i = 0; i < files.size(); i += 3) EXPECT_TRUE(ShellCommandForgetHandle(&files[i]));
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ShellCommandHandlePath(&files[i]), i % 3 != 0 ? path_of(i) : u"");
  EXPECT_FALSE(ShellCommandForgetHandle(&files[0]));
  FreeHandlePathList();
}

}  // namespace
}  // namespace shell
