/*
 * Tests the pipe buffer, NUL and variable files through the same File calls that other code uses.
 * The pipe and variable tests write, then read back with Rest, which starts at the file's current
 * position, so the pipe tests seek first. The variable tests also look into the shell's variable
 * cache, which has to be built before and freed afterwards.
 */
#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "shell/core/state/variables.h"
#include "shell/core/streams/shell_files.h"
#include "tests/support/leaks.h"
#include "tests/support/variables.h"

namespace shell {
namespace {

ByteSpan Text(TextView text) { return BytesOf(text); }

// What is left from the file's position on.
Bytes Rest(FileRef file) {
  Bytes rest;
  // Seven bytes split a two-byte character, so text survives only if the file keeps its place by
  // bytes. A failed read ends the loop like an empty one.
  UINT8 buffer[7];
  while (const size_t count = file.Read(buffer).ValueOr(0)) EXPECT_TRUE(rest.AppendAll(std::span(buffer, count)));
  return rest;
}

TEST(PipeBuffer, HoldsUcs2BehindAMarkThatComesWithTheFirstWrite) {
  // Declared first, so it is destroyed after the pipe has been freed.
  const LeakCheck leak_check;
  const File pipe = *ShellMemoryFileCreate(TextEncoding::kUcs2);
  EXPECT_TRUE(Rest(pipe).empty());

  ASSERT_TRUE(pipe.Write(Text(u"abc")));
  ASSERT_TRUE(pipe.Write(Text(u"de")));
  ASSERT_TRUE(pipe.Seek(0));
  EXPECT_EQ(StringFromBytes(Rest(pipe))->View(), TextView(u"\xFEFF"
                                                          u"abcde"));

  // A write ends the data, wherever it is.
  ASSERT_TRUE(pipe.Seek(2 * sizeof(CHAR16)));
  // The mark and "a" fill bytes 0 to 3, so "X" takes 4 and 5, "bcde" is gone and the position is
  // 6.
  ASSERT_TRUE(pipe.Write(Text(u"X")));
  EXPECT_EQ(*pipe.Tell(), 3 * sizeof(CHAR16));
  ASSERT_TRUE(pipe.Seek(sizeof(CHAR16)));
  EXPECT_EQ(StringFromBytes(Rest(pipe))->View(), TextView(u"aX"));
  EXPECT_EQ(pipe.Seek(100).Status(), EFI_INVALID_PARAMETER);
}

TEST(PipeBuffer, NarrowsToTheLowBytesBeforeTheFirstNul) {
  const LeakCheck leak_check;
  const File pipe = *ShellMemoryFileCreate(TextEncoding::kAscii);
  ASSERT_TRUE(pipe.Write(BytesAt(u"h\x00e9llo\0world", 13 * sizeof(CHAR16))));
  // A NUL cuts short only the write that holds it; this one follows directly after the "o".
  ASSERT_TRUE(pipe.Write(Text(u"!")));
  ASSERT_TRUE(pipe.Seek(0));
  const Bytes bytes = Rest(pipe);
  EXPECT_EQ(AsciiView(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "h\xe9llo!");
}

TEST(NulFile, SwallowsWritesAndReadsNothing) {
  const FileRef nul = ShellNulFile();
  EXPECT_TRUE(nul.Write(Text(u"gone")));
  EXPECT_TRUE(Rest(nul).empty());
}

class VariableFile : public TestWithVariables {
 protected:
  ~VariableFile() override { ShellEnvCacheFree(); }
};

TEST_F(VariableFile, AppendsEachWriteAndDropsTheLastLineEndWhenClosed) {
  ASSERT_TRUE(ShellEnvCacheBuild());
  {
    const File file = *ShellVariableFileCreate(u"piped");
    ASSERT_TRUE(file.Write(Text(u"one\r\n")));
    ASSERT_TRUE(file.Write(Text(u"two\r\n")));
    EXPECT_EQ(ShellEnvCacheGet(u"piped")->Val.View(), u"one\r\ntwo\r\n");
  }
  // The file was closed at the end of the block, which took off the last line end but kept the one
  // between the lines.
  EXPECT_EQ(ShellEnvCacheGet(u"piped")->Val.View(), u"one\r\ntwo");

  const File reader = *ShellVariableFileCreate(u"piped");
  EXPECT_EQ(StringFromBytes(Rest(reader))->View(), TextView(u"one\r\ntwo"));
  UINT8 byte;
  // Creating the file succeeds even for a missing variable or an empty name; the error comes with
  // the first read or write.
  EXPECT_EQ(ShellVariableFileCreate(u"absent")->Read(std::span(&byte, 1)).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ShellVariableFileCreate(u"")->Write(Text(u"x")).Status(), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace shell
