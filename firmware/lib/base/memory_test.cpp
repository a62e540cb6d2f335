#include "lib/base/memory.h"

#include <gtest/gtest.h>

#include "lib/base/integer.h"
#include "lib/base/io.h"

namespace {

TEST(Memory, ComparesUnsignedBytesAndNothingAtLengthZero) {
  EXPECT_EQ(MemCompare("a\x01", "a\xFF", 2), -254);
  EXPECT_EQ(MemCompare("ab", "ac", 1), 0);
  EXPECT_EQ(MemCompare(nullptr, "a", 0), 0);
}

TEST(Memory, CountsLengthsInBytesAndCopiesOverItself) {
  char16_t text[] = u"abcde";
  MemFill16(text, 4, u'x');
  MemCopy(text + 1, text, 8);
  EXPECT_TRUE(std::u16string_view(text) == u"xxxcd");
}

TEST(Memory, ReachesIntegersAtOddAddresses) {
  alignas(8) UINT8 bytes[9] = {};
  UnalignedWrite64(bytes + 1, 0x0807060504030201);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(UnalignedRead32(bytes + 3), 0x06050403);
}

TEST(Io, RefusesMisalignedRegistersAndPorts) {
  UINT64 cell = 0;
  const auto address = reinterpret_cast<UINTN>(&cell);
  EXPECT_TRUE(MmioStore16(address + 2, 0x1234));
  EXPECT_FALSE(MmioStore32(address + 2, 0));
  EXPECT_FALSE(MmioLoad64(address + 4));
  EXPECT_EQ(*MmioLoad64(address), 0x12340000);
  EXPECT_FALSE(PortLoad8(0x80));
}

}  // namespace
