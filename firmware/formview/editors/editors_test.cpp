#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/hii/database.h"
#include "formview/editors/editors.h"
#include "formview/look/texts.h"
#include "lib/base/scope.h"
#include "lib/hii/protocols.h"
#include "tests/support/firmware.h"

namespace formview {
namespace {

template <typename... Arguments>
EFI_STATUS EFIAPI Succeed(Arguments... /*arguments*/) {
  return EFI_SUCCESS;
}

// The display's own texts, and a screen that takes whatever is drawn.
class EditorTest : public testing::Test {
 protected:
  EditorTest() {
    board::AddDevice<board::Variables>();
    board::AddDevice<board::HiiDatabase>();
    EXPECT_TRUE(HiiServicesConstructor());
    EXPECT_TRUE(DisplayLibConstructor());
  }
  ~EditorTest() override {
    DisplayLibDestructor();
    RestartFirmware();
  }

 private:
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_ = {.MaxMode = 1, .Attribute = EFI_LIGHTGRAY};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL screen_ = {Succeed,
                                             Succeed,
                                             Succeed,
                                             [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN, UINTN* columns, UINTN* rows)
                                                 EFIAPI {
                                                   *columns = 80;
                                                   *rows = 25;
                                                   return EFI_SUCCESS;
                                                 },
                                             Succeed,
                                             Succeed,
                                             Succeed,
                                             Succeed,
                                             Succeed,
                                             &mode_};
  ScopedValue<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*> console_{gST->ConOut, &screen_};
};

// A numeric question of `width` bytes shown in `display`, with its limits and step as the opcode stores them.
struct Numeric {
  UINT8 width;
  UINT8 display;
  UINT64 minimum;
  UINT64 maximum;
  UINT64 step;
};

UINT64 Stepped(const Numeric& numeric, UINT64 value, bool is_upwards) {
  EFI_IFR_NUMERIC opcode = {.Header = {.OpCode = EFI_IFR_NUMERIC_OP, .Length = sizeof(EFI_IFR_NUMERIC)}};
  const UINT8 size_flag = numeric.width == 1 ? 0 : numeric.width == 2 ? 1 : numeric.width == 4 ? 2 : 3;
  opcode.Flags = static_cast<UINT8>(size_flag | numeric.display);
  auto* limits = reinterpret_cast<UINT8*>(&opcode.data);
  for (const UINT64 number : {numeric.minimum, numeric.maximum, numeric.step}) {
    __builtin_memcpy(limits, &number, numeric.width);
    limits += numeric.width;
  }
  DisplayStatement question = {.OpCode = &opcode.Header, .QuestionValue = {.Type = EFI_IFR_TYPE_NUM_SIZE_64}};
  question.QuestionValue.Value.u64 = value;
  DisplayFormData form = {};
  const EditRequest request = {.form = form, .question = question};
  const DisplayHiiValue answer = StepNumericValue(request, is_upwards);
  EXPECT_EQ(answer.Type, EFI_IFR_TYPE_NUM_SIZE_64);
  return answer.Value.u64;
}

TEST_F(EditorTest, ANumberStepStopsAtALimitAndFromTheLimitWrapsAround) {
  constexpr Numeric kByte = {1, EFI_IFR_DISPLAY_UINT_DEC, 10, 20, 3};
  constexpr Numeric kSigned = {2, EFI_IFR_DISPLAY_INT_DEC, static_cast<UINT16>(-5), 5, 4};
  constexpr Numeric kUnbounded = {1, EFI_IFR_DISPLAY_UINT_HEX, 0, 0, 1};
  constexpr Numeric kWide = {8, EFI_IFR_DISPLAY_UINT_DEC, 0, UINT64_MAX, 2};
  const struct {
    Numeric numeric;
    UINT64 value;
    bool is_upwards;
    UINT64 answer;
  } cases[] = {
      {kByte, 12, true, 15},
      {kByte, 18, true, 20},
      {kByte, 20, true, 10},
      {kByte, 12, false, 10},
      {kByte, 10, false, 20},
      {kSigned, static_cast<UINT64>(-3), false, static_cast<UINT64>(-5)},
      {kSigned, static_cast<UINT64>(-5), false, 5},
      {kSigned, 3, true, 5},
      {kSigned, 5, true, static_cast<UINT64>(-5)},
      // A maximum of 0 stands for the largest number of the width.
      {kUnbounded, 0xFE, true, 0xFF},
      {kUnbounded, 0xFF, true, 0},
      {kUnbounded, 0, false, 0xFF},
      {kWide, UINT64_MAX - 1, true, UINT64_MAX},
      {kWide, 1, false, 0},
  };
  for (const auto& [numeric, value, is_upwards, answer] : cases) {
    EXPECT_EQ(Stepped(numeric, value, is_upwards), answer)
        << "width " << int{numeric.width} << ", value " << value << (is_upwards ? " up" : " down");
  }
}

}  // namespace
}  // namespace formview
