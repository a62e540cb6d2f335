#include "lib/base/uart.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Plain memory in place of the registers.
class Uart : public testing::Test {
 protected:
  Uart() { Register(0x018) = 0x80; }

  UINT32& Register(size_t offset) { return registers_.at(offset / sizeof(UINT32)); }
  Result<UartSettings> Program(UartSettings wanted) {
    return UartPortSetUp(reinterpret_cast<UINTN>(registers_.data()), wanted);
  }

 private:
  std::array<UINT32, 1024> registers_{};
};

TEST_F(Uart, ProgramsTheLineAndReportsTheSettingsInForce) {
  const struct {
    UINT32 revision;
    UartSettings wanted, in_force;
    UINT32 line_control;
  } cases[] = {
      {2, {}, {16, 1, 8, 1}, 0x70},           {3, {32, 2, 7, 3}, {32, 2, 7, 3}, 0x5E},
      {3, {31, 3, 6, 1}, {1, 3, 6, 1}, 0x22}, {3, {1, 4, 5, 1}, {1, 4, 5, 1}, 0x86},
      {3, {1, 5, 8, 1}, {1, 5, 8, 1}, 0xE2},
  };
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
  Register(0x004) = 1;
  EXPECT_TRUE(Program({}));
  for (const UartSettings bad : {UartSettings{.parity = 6}, {.data_bits = 9}, {.data_bits = 4}, {.stop_bits = 2}}) {
    EXPECT_FALSE(Program(bad));
  }
  EXPECT_EQ(Register(0x004), 1);
}

}  // namespace
