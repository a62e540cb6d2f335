#include "lib/base/memory.h"

#include <gtest/gtest.h>

#include "lib/base/integer.h"
#include "lib/base/io.h"

namespace {

constexpr EFI_GUID kSample = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_guid;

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
  // A GUID too may lie anywhere.
  UINT8 room[1 + sizeof(EFI_GUID)];
  EFI_GUID guid = {};
  GuidCopy(room + 1, &kSample);
  GuidCopy(&guid, room + 1);
  EXPECT_TRUE(guid == kSample);
}

TEST(Integer, FindsTheLowestSetBit) {
  EXPECT_EQ(LowestSetBitIndex32(0), -1);
  EXPECT_EQ(LowestSetBitIndex32(0x80000000), 31);
  EXPECT_EQ(LowestSetBitIndex32(0x00A00000), 21);
}

TEST(Io, RefusesMisalignedRegistersAndPorts) {
  UINT64 cell = 0;
  const auto address = reinterpret_cast<UINTN>(&cell);
  EXPECT_TRUE(MmioStore16(address + 2, 0x1234));
  EXPECT_TRUE(MmioStore8(address + 7, 0x56));
  EXPECT_FALSE(MmioStore32(address + 2, 0));
  EXPECT_FALSE(MmioLoad64(address + 4));
  EXPECT_EQ(*MmioLoad64(address), 0x5600000012340000);
  EXPECT_FALSE(MmioStore64(address + 1, 0));
  EXPECT_TRUE(MmioStore64(address, 1));
  EXPECT_EQ(cell, 1);
  EXPECT_FALSE(PortLoad8(0x80));
  EXPECT_EQ(PortStore8(0x80, 0).Status(), EFI_UNSUPPORTED);
  EXPECT_EQ(PortStore64(0x80, 0).Status(), EFI_UNSUPPORTED);
}

}  // namespace
