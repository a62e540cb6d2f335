/*
 * Runs the UART code against an array of words whose address is passed as the register base.
 * Nothing in that array reacts to a store, so the flags stay as a test sets them, and a test
 * decides whether the transmitter looks drained or stuck. What the driver wrote, or left alone, is
 * then read back from the same words. The memory map lookup needs no registers and is tested on
 * hand-made descriptor lists.
 */
#include "lib/base/uart.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

#include "uefi/memory.h"

namespace {

// Plain memory in place of the registers.
class Uart : public testing::Test {
 protected:
  // Sets the transmit-empty flag, which a restart waits for before its first store. Without it,
  // programming would poll to the limit and time out.
  Uart() { Register(0x018) = 0x80; }

  // Takes a byte offset, as the driver's register numbers are, and returns the word there for
  // reading or writing.
  UINT32& Register(size_t offset) { return registers_.at(offset / sizeof(UINT32)); }
  std::array<UINT32, 1024>& registers() { return registers_; }
  Result<UartSettings> Program(UartSettings wanted) {
    return UartPortSetUp(reinterpret_cast<UINTN>(registers_.data()), wanted);
  }

 private:
  // 1024 words of 4 bytes fill the 0x1000-byte window. Zeroed control means not enabled, so the
  // first set-up has to program everything.
  std::array<UINT32, 1024> registers_{};
};

TEST_F(Uart, ProgramsTheLineAndReportsTheSettingsInForce) {
  const struct {
    UINT32 revision;
    UartSettings wanted, in_force;
    // For {32, 2, 7, 3}: FIFOs 0x10, even parity 0x06, (7 - 5) << 5 = 0x40 and two stop bits 0x08
    // add up to 0x5E. A wanted depth of 31 falls to 1, which leaves the FIFO bit out.
    UINT32 line_control;
  } cases[] = {
      {2, {}, {16, 1, 8, 1}, 0x70},           {3, {32, 2, 7, 3}, {32, 2, 7, 3}, 0x5E},
      {3, {31, 3, 6, 1}, {1, 3, 6, 1}, 0x22}, {3, {1, 4, 5, 1}, {1, 4, 5, 1}, 0x86},
      {3, {1, 5, 8, 1}, {1, 5, 8, 1}, 0xE2},
  };
  // The UART keeps running from row to row; each row's line control differs from the last, which
  // forces a restart.
  for (const auto& [revision, wanted, in_force, line_control] : cases) {
    Register(0xFE8) = revision << 4;
    EXPECT_EQ(*Program(wanted), in_force);
    EXPECT_EQ(Register(0x02C), line_control);
    EXPECT_EQ(Register(0x024), 4);
    EXPECT_EQ(Register(0x030), 0x301);
  }
}

TEST_F(Uart, WritesNothingWhenRefusingOrAlreadyRunning) {
  ASSERT_TRUE(Program({}));
  // A restart stores 0 here, so the 1 survives only if none takes place.
  Register(0x004) = 1;
  EXPECT_TRUE(Program({}));
  // Parity 6 is one past the table, and 2 lies between the accepted stop-bit values 1 and 3.
  for (const UartSettings bad : {UartSettings{.parity = 6}, {.data_bits = 9}, {.data_bits = 4}, {.stop_bits = 2}}) {
    EXPECT_FALSE(Program(bad));
  }
  EXPECT_EQ(Register(0x004), 1);
}

TEST_F(Uart, GivesUpOnATransmitterThatNeverDrains) {
  // Full and not empty: both the wait before a restart and the wait before a byte run out.
  Register(0x018) = 0x20;
  Register(0x030) = 0;
  EXPECT_EQ(Program({}).Status(), EFI_TIMEOUT);
  EXPECT_EQ(Register(0x02C), 0);
  EXPECT_EQ(UartPortWrite(reinterpret_cast<UINTN>(&Register(0)), "lost"), 0);
  EXPECT_EQ(Register(0), 0);
  Register(0x018) = 0x80;
  EXPECT_EQ(UartPortWrite(reinterpret_cast<UINTN>(&Register(0)), "sent"), 4);
  // All four bytes went to the same word, so the last one remains.
  EXPECT_EQ(Register(0), 't');
}

TEST_F(Uart, KnowsItsIdentification) {
  const UINTN base = reinterpret_cast<UINTN>(&Register(0));
  EXPECT_FALSE(UartIdentifies(base));
  // 0x34 carries revision 3 in its upper half; only the 4 is compared.
  const UINT32 ours[] = {0x11, 0x10, 0x34, 0x00, 0x0D, 0xF0, 0x05, 0xB1};
  for (size_t i = 0; i < std::size(ours); ++i) Register(0xFE0 + 4 * i) = ours[i];
  EXPECT_TRUE(UartIdentifies(base));
  Register(0xFE8) = 0x24;  // Another revision.
  EXPECT_TRUE(UartIdentifies(base));
  Register(0xFE8) = 0x35;
  EXPECT_FALSE(UartIdentifies(base));
  for (auto& word : registers()) word = 0xFFFFFFFF;  // What reads of nothing give on many buses.
  EXPECT_FALSE(UartIdentifies(base));
}

TEST_F(Uart, ClaimsOnlyWhatTheMapAllowsAndThatIdentifies) {
  const UINTN base = reinterpret_cast<UINTN>(&Register(0));
  const UINT32 ours[] = {0x11, 0x10, 0x34, 0x00, 0x0D, 0xF0, 0x05, 0xB1};
  const struct {
    UartPlace place;
    bool identifies;
    EFI_STATUS status;
  } cases[] = {
      {UartPlace::kDevice, false, EFI_NOT_FOUND},      {UartPlace::kUndescribed, false, EFI_NOT_FOUND},
      {UartPlace::kNoDevice, true, EFI_ACCESS_DENIED}, {UartPlace::kUndescribed, true, EFI_SUCCESS},
      {UartPlace::kDevice, true, EFI_SUCCESS},
  };
  for (const auto& [place, identifies, status] : cases) {
    for (size_t i = 0; i < std::size(ours); ++i) Register(0xFE0 + 4 * i) = identifies ? ours[i] : 0;
    // Clears what an earlier successful row left, so that 0x301 can only come from this claim.
    Register(0x030) = 0;
    EXPECT_EQ(UartPortClaim(base, place).Status(), status);
    // Something else at the address keeps every register as it was.
    EXPECT_EQ(Register(0x030), status == EFI_SUCCESS ? 0x301 : 0);
  }
}

TEST(UartPlace, TakesTheTypeOfEveryRangeThatTouchesTheWindow) {
  // Page-aligned, so the window is exactly one page. 0x9000 pages from 0 end right before it,
  // while 0x1001 pages from 0x8000000 just cover it.
  constexpr UINTN kBase = 0x9000000;
  const struct {
    std::vector<EFI_MEMORY_DESCRIPTOR> map;
    UartPlace place;
  } cases[] = {
      {{}, UartPlace::kUndescribed},
      {{{EfiConventionalMemory, 0, 0, 0x9000, 0}, {EfiConventionalMemory, 0x9001000, 0, 1, 0}},
       UartPlace::kUndescribed},
      {{{EfiConventionalMemory, 0, 0, 0x8000, 0}, {EfiMemoryMappedIO, kBase, 0, 1, 0}}, UartPlace::kDevice},
      {{{EfiMemoryMappedIO, 0x8000000, 0, 0x2000, 0}}, UartPlace::kDevice},
      {{{EfiBootServicesCode, 0x8000000, 0, 0x1001, 0}}, UartPlace::kNoDevice},
      {{{EfiReservedMemoryType, kBase, 0, 1, 0}}, UartPlace::kNoDevice},
      {{{EfiConventionalMemory, 0, 0, 0x10000, 0}}, UartPlace::kNoDevice},
  };
  for (const auto& [map, place] : cases) {
    EXPECT_EQ(FindUartPlace(BytesOf(map), sizeof(EFI_MEMORY_DESCRIPTOR), kBase), place);
  }
  // The firmware's stride may be longer than the descriptor.
  struct Wide {
    EFI_MEMORY_DESCRIPTOR descriptor;
    UINT64 more;
  };
  // The descriptor for kBase comes second, so it is found only by stepping a whole Wide; a step of
  // the descriptor's size would land on the filler.
  const Wide wide[] = {{{EfiMemoryMappedIO, 0, 0, 1, 0}, ~0ULL}, {{EfiLoaderData, kBase, 0, 1, 0}, 0}};
  EXPECT_EQ(FindUartPlace(BytesOf(wide), sizeof(Wide), kBase), UartPlace::kNoDevice);
  EXPECT_EQ(FindUartPlace(BytesOf(wide), sizeof(Wide), 0), UartPlace::kDevice);
}

}  // namespace
