/*
 * Runs the text, password and pick-list editors on queued key strokes, and the number step on bare
 * values, and compares their answers with tables of cases. A case builds a question from a helper
 * object that owns its opcode and value buffer, queues its strokes, calls the editor and checks
 * both the answer and that no stroke is left over. The keyboard and the screen are tables of plain
 * functions, so they share static members with the tests, and those have to be set afresh for a
 * new case. Answers that carry a buffer hand it over, and the tests free it to the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/hii/database.h"
#include "formview/editors/editors.h"
#include "formview/look/texts.h"
#include "formview/notices.h"
#include "lib/base/scope.h"
#include "lib/hii/protocols.h"
#include "tests/support/firmware.h"

namespace formview {
namespace {

// Takes its parameter types from the slot that it is put in, so one template fills protocol
// members of different signatures.
template <typename... Arguments>
EFI_STATUS EFIAPI Succeed(Arguments... /*arguments*/) {
  return EFI_SUCCESS;
}

constexpr EFI_GUID kTextsGuid = "3b1f0a52-9c47-4d6e-b0a8-e27c5d94f613"_guid;

// Cuts characters down to a byte, which keeps ASCII text as it is. It serves the trace messages
// alone, not the comparisons.
std::string Narrow(std::u16string_view text) { return {text.begin(), text.end()}; }

// A key that has a scan code carries no character, so an editor has to look at both halves of a
// stroke.
EFI_INPUT_KEY Scan(UINT16 code) { return {code, CHAR_NULL}; }

// The strokes of a text, each character a key, and Enter after it.
std::vector<EFI_INPUT_KEY> Typed(std::u16string_view text) {
  std::vector<EFI_INPUT_KEY> keys;
  for (const char16_t character : text) keys.push_back({SCAN_NULL, character});
  keys.push_back({SCAN_NULL, CHAR_CARRIAGE_RETURN});
  return keys;
}

// Lets a case put several typed texts in a row, or follow one with the Enter that acknowledges a
// message.
std::vector<EFI_INPUT_KEY> Joined(std::initializer_list<std::vector<EFI_INPUT_KEY>> parts) {
  std::vector<EFI_INPUT_KEY> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The display's own texts, a keyboard that gives the strokes that a test queues, and a screen that keeps what is
// written on it.
class EditorTest : public testing::Test {
 protected:
  // The members below are initialised before this body runs, so gST already points to the test's
  // keyboard and screen here. The two static members outlive a test, and are emptied last so that
  // nothing written during the set-up counts as shown.
  EditorTest() {
    board::AddDevice<board::Variables>();
    board::AddDevice<board::HiiDatabase>();
    EXPECT_TRUE(HiiServicesConstructor());
    EXPECT_TRUE(DisplayLibConstructor());
    EXPECT_TRUE(gTexts.Load(kTextsGuid, msg::kPackages, msg::kReconnectRequired));
    keys = {};
    shown = {};
  }
  // Takes things down in the reverse order: the texts go before the library, and the firmware
  // restarts last. A stroke that nobody read means that an editor ended too early, which the
  // answer alone might not show.
  ~EditorTest() override {
    EXPECT_TRUE(keys.empty()) << keys.size() << " strokes were left unread";
    gTexts = {};
    DisplayLibDestructor();
    RestartFirmware();
  }

  // A form whose strings are the display's own.
  static DisplayFormData Form() { return {.HiiHandle = gTexts.Handle()}; }

  // Static because the protocol functions are plain function pointers, called without the fixture.
  static inline std::deque<EFI_INPUT_KEY> keys;
  static inline std::u16string shown;

 private:
  // Once the strokes are used up, Enter ends whatever waits, and the test fails.
  static EFI_STATUS EFIAPI NextKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* /*self*/, EFI_INPUT_KEY* key) {
    if (keys.empty()) {
      ADD_FAILURE() << "the editor read more strokes than there were";
      *key = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
      return EFI_SUCCESS;
    }
    *key = keys.front();
    keys.pop_front();
    return EFI_SUCCESS;
  }

  // There is no event to wait on; strokes come from NextKey alone.
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL keyboard_ = {Succeed, NextKey, nullptr};
  // Declared after keyboard_, whose address it takes. Members are destroyed in the reverse order,
  // so the keyboard outlasts this one.
  ScopedValue<EFI_SIMPLE_TEXT_INPUT_PROTOCOL*> keyboard_in_{gST->ConIn, &keyboard_};
  // One text mode, number 0, in light grey on black.
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_ = {.MaxMode = 1, .Attribute = EFI_LIGHTGRAY};
  // Moving the cursor, setting colours and clearing succeed without effect. What `shown` holds is
  // therefore the text in the order of writing, not a picture of the screen, and text that was
  // later overwritten can still be found in it.
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL screen_ = {
      Succeed,
      [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const CHAR16* text) EFIAPI -> EFI_STATUS {
        shown += text;
        return EFI_SUCCESS;
      },
      Succeed,
      [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN, UINTN* columns, UINTN* rows) EFIAPI -> EFI_STATUS {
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
  // 1, 2, 4 or 8. It sets both the size flag and the number of bytes that a limit takes up in the
  // opcode.
  UINT8 width;
  UINT8 display;
  // For a negative limit the low `width` bytes count: -5 in two bytes is 0xFFFB.
  UINT64 minimum;
  UINT64 maximum;
  UINT64 step;
};

// Wraps the numbers in an opcode and a question, takes one step and gives back the raw 64 bits.
// The value's type is the 64-bit one whatever the width, so a negative answer comes back
// sign-extended, and the check below shows that the type is carried over from the question.
UINT64 Stepped(const Numeric& numeric, UINT64 value, bool is_upwards) {
  EFI_IFR_NUMERIC opcode = {.Header = {.OpCode = EFI_IFR_NUMERIC_OP, .Length = sizeof(EFI_IFR_NUMERIC)}};
  // The size sits in the low two bits of the flags: widths 1, 2, 4 and 8 become 0, 1, 2 and 3. The
  // display flag uses other bits, so the two can be joined with an or.
  const UINT8 size_flag = numeric.width == 1 ? 0 : numeric.width == 2 ? 1 : numeric.width == 4 ? 2 : 3;
  opcode.Flags = static_cast<UINT8>(size_flag | numeric.display);
  // Minimum, maximum and step lie one after another, each as wide as the number. For a width of 2
  // they start at bytes 0, 2 and 4, so the members of the 64-bit layout cannot be used for them.
  auto* limits = reinterpret_cast<UINT8*>(&opcode.data);
  for (const UINT64 number : {numeric.minimum, numeric.maximum, numeric.step}) {
    // Copies the low bytes of the number, which come first on a little-endian processor.
    __builtin_memcpy(limits, &number, numeric.width);
    limits += numeric.width;
  }
  DisplayStatement question = {.OpCode = &opcode.Header, .QuestionValue = {.Type = EFI_IFR_TYPE_NUM_SIZE_64}};
  question.QuestionValue.Value.u64 = value;
  DisplayFormData form = {};
  // A step draws no field, so the column and the row can stay 0.
  const EditRequest request = {.form = form, .question = question};
  const DisplayHiiValue answer = StepNumericValue(request, is_upwards);
  EXPECT_EQ(answer.Type, EFI_IFR_TYPE_NUM_SIZE_64);
  return answer.Value.u64;
}

// Covers a step that lands inside the range, one that is cut off at a limit, and one that starts
// from the limit, for unsigned, signed, unbounded and full-width numbers.
TEST_F(EditorTest, ANumberStepStopsAtALimitAndFromTheLimitWrapsAround) {
  // From 18 a step up would give 21 and stops at 20; from 20 it goes on to 10.
  constexpr Numeric kByte = {1, EFI_IFR_DISPLAY_UINT_DEC, 10, 20, 3};
  // The minimum is given as 65531, the two-byte form of -5, and has to be read as negative again.
  // From -3 a step down would give -7 and stops at -5.
  constexpr Numeric kSigned = {2, EFI_IFR_DISPLAY_INT_DEC, static_cast<UINT16>(-5), 5, 4};
  constexpr Numeric kUnbounded = {1, EFI_IFR_DISPLAY_UINT_HEX, 0, 0, 1};
  // Near the ends the plain 64-bit sum would overflow: the largest value less 1, plus 2, is 2 to
  // the power of 64. The answer must be the limit, not a small number that wrapped round.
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
  // The width is widened to int for the message, since a UINT8 would be printed as a character.
  for (const auto& [numeric, value, is_upwards, answer] : cases) {
    EXPECT_EQ(Stepped(numeric, value, is_upwards), answer)
        << "width " << int{numeric.width} << ", value " << value << (is_upwards ? " up" : " down");
  }
}

constexpr Area kWholeScreen = {0, 80, 1, 24};

// Reads up to the terminating null, so the answer's buffer has to end with one.
std::u16string TextIn(const DisplayHiiValue& answer) { return {reinterpret_cast<const char16_t*>(answer.Buffer)}; }

// A string or password question of `kind`, and the buffer of its value, which holds `present`.
class TextQuestion {
 public:
  // The statement points into this object, at an opcode and at the buffer, so the object has to
  // stay where it was made. The buffer has one character more than `maximum` and starts as zeros,
  // so a value of full length is still terminated; `present` may not be longer than `maximum`.
  TextQuestion(UINT8 kind, size_t minimum, size_t maximum, std::u16string_view present = {})
      : buffer_(maximum + 1, u'\0') {
    if (kind == EFI_IFR_STRING_OP) {
      // The limits of a string opcode are one byte wide and those of a password two, so a string
      // case has to stay within 255.
      string_ = {.Header = {.OpCode = EFI_IFR_STRING_OP, .Length = sizeof string_},
                 .MinSize = static_cast<UINT8>(minimum),
                 .MaxSize = static_cast<UINT8>(maximum)};
      statement.OpCode = &string_.Header;
    } else {
      password_ = {.Header = {.OpCode = EFI_IFR_PASSWORD_OP, .Length = sizeof password_},
                   .MinSize = static_cast<UINT16>(minimum),
                   .MaxSize = static_cast<UINT16>(maximum)};
      statement.OpCode = &password_.Header;
    }
    present.copy(buffer_.data(), present.size());
    // The size leaves out the terminator: a maximum of 8 gives 16 bytes, although the buffer holds
    // nine characters.
    statement.QuestionValue = {.Type = EFI_IFR_TYPE_STRING,
                               .Buffer = reinterpret_cast<UINT8*>(buffer_.data()),
                               .BufferBytes = static_cast<UINT16>(maximum * sizeof(CHAR16))};
  }

  DisplayStatement statement = {};

 private:
  EFI_IFR_STRING string_ = {};
  EFI_IFR_PASSWORD password_ = {};
  std::u16string buffer_;
};

// The answer's text, or nullopt for no change. A failure fails the test.
std::optional<std::u16string> Answered(const Result<EditorAnswer>& answer) {
  // A failed result and an answer of no change both end as nullopt, so the failure is reported
  // here before the two become alike.
  EXPECT_TRUE(answer.Ok()) << answer.Status();
  if (!answer || !*answer) return std::nullopt;
  std::u16string text = TextIn(**answer);
  // The buffer is the caller's to free. The text has been copied by now, and the answer's pointer
  // must not be used afterwards.
  gBS->FreePool((*answer)->Buffer);
  return text;
}

// An answer is checked twice, as the text in its buffer and as the string stored under its id.
TEST_F(EditorTest, ATextIsEditedWithinItsLimitsAndStoredAsANewStringOfTheForm) {
  const EFI_INPUT_KEY kLeft = Scan(SCAN_LEFT);
  const EFI_INPUT_KEY kRight = Scan(SCAN_RIGHT);
  const EFI_INPUT_KEY kDelete = Scan(SCAN_DELETE);
  const EFI_INPUT_KEY kBackspace = {SCAN_NULL, CHAR_BACKSPACE};
  const EFI_INPUT_KEY kEnter = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  // In the third case the cursor goes from the end of "xy" to before the y, Backspace takes the x,
  // and z goes in there, which gives "zy". The fifth runs against both ends, where moving and
  // deleting must do nothing. An answer of nullopt stands for no change, which differs from the
  // empty text.
  const struct {
    std::u16string_view present;
    size_t minimum;
    size_t maximum;
    std::vector<EFI_INPUT_KEY> keys;
    std::optional<std::u16string> answer;
  } cases[] = {
      {u"", 0, 8, Typed(u"abc"), u"abc"},
      // The cursor starts at the end of what is there.
      {u"host", 0, 8, Typed(u"s"), u"hosts"},
      {u"xy", 0, 8, {kLeft, kBackspace, {SCAN_NULL, u'z'}, kEnter}, u"zy"},
      {u"abc", 0, 8, {kLeft, kLeft, kDelete, kEnter}, u"ac"},
      {u"ab",
       0,
       8,
       {kLeft, kLeft, kLeft, kBackspace, kRight, kRight, kRight, kDelete, {SCAN_NULL, u'c'}, kEnter},
       u"abc"},
      // What goes beyond the longest is dropped, wherever the cursor is.
      {u"", 0, 3, Typed(u"abcd"), u"abc"},
      {u"abc", 0, 3, {kLeft, {SCAN_NULL, u'x'}, kEnter}, u"abc"},
      {u"", 0, 8, {kBackspace, kDelete, kLeft, kEnter}, u""},
      // Too short is refused once Enter has acknowledged the message.
      {u"", 2, 8, Joined({Typed(u"a"), {kEnter}}), std::nullopt},
      {u"old", 0, 8, {{SCAN_NULL, u'x'}, Scan(SCAN_ESC)}, std::nullopt},
  };
  for (const auto& [present, minimum, maximum, strokes, answer] : cases) {
    SCOPED_TRACE(testing::Message() << "from \"" << Narrow(present) << "\", " << strokes.size() << " strokes");
    keys.assign(strokes.begin(), strokes.end());
    TextQuestion question(EFI_IFR_STRING_OP, minimum, maximum, present);
    DisplayFormData form = Form();
    // No string id is given, so it is 0 and the editor has to make a new string.
    const Result<EditorAnswer> edited =
        EditStringValue({.form = form, .question = question.statement, .area = kWholeScreen});
    // Stays 0 when there is no answer; the string is looked up only for a case that expects a
    // text.
    const EFI_STRING_ID id = edited && *edited ? (*edited)->Value.string : 0;
    EXPECT_EQ(Answered(edited), answer);
    // Looked at inside the loop, since the next case overwrites the queue and the fixture's own
    // check sees what the last one left.
    EXPECT_TRUE(keys.empty());
    if (answer) {
      const Result<String> stored = HiiStringGet(form.HiiHandle, id);
      ASSERT_TRUE(stored);
      EXPECT_EQ(std::u16string(stored->CStr()), *answer);
    }
  }
}

// A browser's password check: the stored password, and what it was asked.
struct Keeper {
  // A null text means that the user gave up, and is noted as such and accepted. For other texts a
  // refusal set by the case comes first; otherwise a wrong password gives EFI_NOT_READY. With
  // nothing stored, the empty text matches, which tells the editor that there is no old password
  // to ask for.
  static EFI_STATUS EFIAPI Check(DisplayFormData* /*form*/, DisplayStatement* /*statement*/, const CHAR16* text) {
    asked.emplace_back(text == nullptr ? u"(given up)" : text);
    if (text == nullptr) return EFI_SUCCESS;
    if (refusal != EFI_SUCCESS) return refusal;
    return std::u16string_view(text) == stored ? EFI_SUCCESS : EFI_NOT_READY;
  }

  static inline std::u16string stored;
  static inline EFI_STATUS refusal = EFI_SUCCESS;
  // The calls in their order, so that a case can check when the editor asked as well as what.
  static inline std::vector<std::u16string> asked;
};

// Follows the talk between the editor and the browser's check as well as the answer.
TEST_F(EditorTest, ANewPasswordNeedsTheOldOneAndTheSameTextTwice) {
  const EFI_INPUT_KEY kEnter = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  using Asked = std::vector<std::u16string>;
  // The first call passes an empty text. With "old" stored that is not enough, so the old password
  // is typed and passed on, giving the calls "" and "old". The new password does not go through
  // the check; the caller finds it in the answer. Giving up, two texts that differ and one that is
  // too short end in a null call, but a wrong old password does not.
  const struct {
    std::u16string stored;
    EFI_STATUS refusal;
    size_t minimum;
    std::vector<EFI_INPUT_KEY> keys;
    std::optional<std::u16string> answer;
    Asked asked;
  } cases[] = {
      {u"", EFI_SUCCESS, 0, Joined({Typed(u"s3cr"), Typed(u"s3cr")}), u"s3cr", {u""}},
      {u"old", EFI_SUCCESS, 0, Joined({Typed(u"old"), Typed(u"s3cr"), Typed(u"s3cr")}), u"s3cr", {u"", u"old"}},
      // Typing beyond the longest is dropped in both, so they still agree.
      {u"", EFI_SUCCESS, 0, Joined({Typed(u"abcdefghij"), Typed(u"abcdefgh")}), u"abcdefgh", {u""}},
      {u"old", EFI_SUCCESS, 0, Joined({Typed(u"bad"), {kEnter}}), std::nullopt, {u"", u"bad"}},
      {u"", EFI_SUCCESS, 0, Joined({Typed(u"one"), Typed(u"two"), {kEnter}}), std::nullopt, {u"", u"(given up)"}},
      {u"", EFI_SUCCESS, 0, {{SCAN_NULL, u'a'}, Scan(SCAN_ESC)}, std::nullopt, {u"", u"(given up)"}},
      {u"", EFI_SUCCESS, 3, Joined({Typed(u"ab"), {kEnter}}), std::nullopt, {u"", u"(given up)"}},
      // A password that may not be changed now is not asked for.
      {u"", EFI_NOT_AVAILABLE_YET, 0, {}, std::nullopt, {u""}},
      {u"", EFI_UNSUPPORTED, 0, {}, std::nullopt, {u""}},
  };
  for (const auto& [stored, refusal, minimum, strokes, answer, asked] : cases) {
    SCOPED_TRACE(testing::Message() << "stored \"" << Narrow(stored) << "\", " << strokes.size() << " strokes");
    // The check is a plain function without an object, so its state is static and is set before
    // the editor runs.
    Keeper::stored = stored;
    Keeper::refusal = refusal;
    Keeper::asked = {};
    keys.assign(strokes.begin(), strokes.end());
    // Emptied so that the searches below see the output of this case alone.
    shown = {};
    TextQuestion question(EFI_IFR_PASSWORD_OP, minimum, 8);
    question.statement.CheckPassword = Keeper::Check;
    DisplayFormData form = Form();
    EXPECT_EQ(Answered(ProcessPassword({.form = form, .question = question.statement, .area = kWholeScreen})), answer);
    EXPECT_EQ(Keeper::asked, asked);
    EXPECT_TRUE(keys.empty());
    // What is typed is shown as stars alone.
    EXPECT_EQ(shown.find(u"s3cr"), std::u16string::npos);
    EXPECT_EQ(shown.find(u"old"), std::u16string::npos);
    // Where nothing is typed there are no stars to find, so those cases are left out.
    if (!strokes.empty() && refusal == EFI_SUCCESS) EXPECT_NE(shown.find(u'*'), std::u16string::npos);
  }
}

// The statement's check is null and no strokes are queued, so an editor that asked for a password
// would fail the test in NextKey.
TEST_F(EditorTest, WithoutACheckAPasswordIsNeverAskedFor) {
  TextQuestion question(EFI_IFR_PASSWORD_OP, 0, 8);
  DisplayFormData form = Form();
  EXPECT_EQ(Answered(ProcessPassword({.form = form, .question = question.statement, .area = kWholeScreen})),
            std::nullopt);
}

// A one-of or an ordered list of options whose values are the bytes 1, 2, 3, ..., and whose texts are the display's.
class ListQuestion {
 public:
  // The list head starts by pointing to itself, which is an empty list, and the records are linked
  // behind it. Both vectors get their full size first, because the records and the links keep
  // addresses of their elements.
  ListQuestion(UINT8 kind, size_t count) : options_(count), records_(count) {
    statement.Options = {&statement.Options, &statement.Options};
    for (size_t index = 0; index < count; ++index) {
      options_[index] = {.Header = {.OpCode = EFI_IFR_ONE_OF_OPTION_OP, .Length = sizeof(EFI_IFR_ONE_OF_OPTION)},
                         .Option = static_cast<EFI_STRING_ID>(msg::kOldPassword + index),
                         .Type = EFI_IFR_TYPE_NUM_SIZE_8};
      // Values count from 1, so a byte of 0 matches no option.
      options_[index].Value.u8 = static_cast<UINT8>(index + 1);
      records_[index] = {.Signature = DisplayQuestionOption::kSignature, .OpCode = &options_[index]};
      ListView<&DisplayQuestionOption::Link>(statement.Options).Append(records_[index]);
    }
    if (kind == EFI_IFR_ONE_OF_OP) {
      one_of_ = {.Header = {.OpCode = EFI_IFR_ONE_OF_OP, .Length = sizeof one_of_}};
      statement.OpCode = &one_of_.Header;
      statement.QuestionValue = {.Type = EFI_IFR_TYPE_NUM_SIZE_8};
    } else {
      ordered_ = {.Header = {.OpCode = EFI_IFR_ORDERED_LIST_OP, .Length = sizeof ordered_},
                  .MaxContainers = static_cast<UINT8>(count)};
      statement.OpCode = &ordered_.Header;
      // Sized before its address goes into the question's value; resizing it later could leave
      // that pointer dangling.
      order_.resize(count);
      statement.QuestionValue = {
          .Type = EFI_IFR_TYPE_BUFFER, .Buffer = order_.data(), .BufferBytes = static_cast<UINT16>(count)};
    }
  }
  // A copy's list and pointers would still lead into the object that it was copied from.
  ListQuestion(const ListQuestion&) = delete;
  ListQuestion& operator=(const ListQuestion&) = delete;

  void Choose(UINT8 value) { statement.QuestionValue.Value.u8 = value; }
  // Writes into the buffer that the question already points to; `order` may not be longer than the
  // option count.
  void Order(const std::vector<UINT8>& order) { std::ranges::copy(order, order_.begin()); }

  DisplayStatement statement = {};

 private:
  std::vector<EFI_IFR_ONE_OF_OPTION> options_;
  std::vector<DisplayQuestionOption> records_;
  EFI_IFR_ONE_OF one_of_ = {};
  EFI_IFR_ORDERED_LIST ordered_ = {};
  std::vector<UINT8> order_;
};

// An answer is expected only where the option under the cursor at Enter differs from the present
// value.
TEST_F(EditorTest, APickListMovesWithinItsOptionsAndAnswersOnlyAChange) {
  const EFI_INPUT_KEY kUp = Scan(SCAN_UP);
  const EFI_INPUT_KEY kDown = Scan(SCAN_DOWN);
  const EFI_INPUT_KEY kEnter = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  // In the last case the cursor starts on 1, stops at 40 after 39 of the 45 strokes down, and one
  // up gives 39. The value 9 belongs to no option, so Enter at the first one counts as a change,
  // though the cursor has not moved.
  const struct {
    size_t count;
    UINT8 present;
    std::vector<EFI_INPUT_KEY> keys;
    std::optional<UINT8> answer;
  } cases[] = {
      {3, 2, {kEnter}, std::nullopt},
      {3, 2, {kDown, kEnter}, 3},
      {3, 2, {kDown, kDown, kDown, kEnter}, 3},
      {3, 2, {kUp, kUp, kEnter}, 1},
      {3, 2, {kDown, kUp, kEnter}, std::nullopt},
      {3, 2, {kDown, Scan(SCAN_ESC)}, std::nullopt},
      // Only an ordered list is rearranged.
      {3, 2, {{SCAN_NULL, u'+'}, {SCAN_NULL, u'-'}, kEnter}, std::nullopt},
      // A value that no option has starts at the first.
      {3, 9, {kEnter}, 1},
      // A list longer than the pop-up is still walked to its end.
      {40, 1, Joined({std::vector<EFI_INPUT_KEY>(45, kDown), {kUp, kEnter}}), 39},
  };
  for (const auto& [count, present, strokes, answer] : cases) {
    SCOPED_TRACE(testing::Message() << "from " << int{present} << ", " << strokes.size() << " strokes");
    keys.assign(strokes.begin(), strokes.end());
    ListQuestion question(EFI_IFR_ONE_OF_OP, count);
    question.Choose(present);
    DisplayFormData form = Form();
    const Result<EditorAnswer> picked =
        RunSelectionPopUp({.form = form, .question = question.statement, .area = kWholeScreen});
    ASSERT_TRUE(picked);
    ASSERT_EQ(picked->has_value(), answer.has_value());
    if (answer) {
      EXPECT_EQ((*picked)->Type, EFI_IFR_TYPE_NUM_SIZE_8);
      EXPECT_EQ((*picked)->Value.u8, *answer);
    }
    EXPECT_TRUE(keys.empty());
  }
}

// Plus carries the option under the cursor up, minus carries it down, and the cursor goes along
// with it.
TEST_F(EditorTest, AnOrderedListCarriesTheChosenOptionAndAnswersTheNewOrder) {
  const EFI_INPUT_KEY kUp = Scan(SCAN_UP);
  const EFI_INPUT_KEY kDown = Scan(SCAN_DOWN);
  const EFI_INPUT_KEY kEnter = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  const EFI_INPUT_KEY kCarryUp = {SCAN_NULL, u'+'};
  const EFI_INPUT_KEY kCarryDown = {SCAN_NULL, u'-'};
  using Order = std::vector<UINT8>;
  // In the second case 2 is carried past 3 and the next stroke finds it at the end, so the order
  // is 1, 3, 2. The fourth starts from 3, 1, 2 and moves the 3, which shows that the list opens in
  // the order of the value, not of the options. Carrying down and up again restores the order and
  // is no change.
  const struct {
    Order present;
    std::vector<EFI_INPUT_KEY> keys;
    std::optional<Order> answer;
  } cases[] = {
      {{1, 2, 3}, {kCarryDown, kEnter}, Order{2, 1, 3}},
      {{1, 2, 3}, {kDown, kCarryDown, kCarryDown, kEnter}, Order{1, 3, 2}},
      {{1, 2, 3}, {kDown, kDown, kCarryUp, kCarryUp, kCarryUp, kEnter}, Order{3, 1, 2}},
      {{3, 1, 2}, {kCarryDown, kEnter}, Order{1, 3, 2}},
      {{1, 2, 3}, {kDown, kUp, kEnter}, std::nullopt},
      {{1, 2, 3}, {kCarryDown, kCarryUp, kEnter}, std::nullopt},
      {{1, 2, 3}, {kCarryDown, Scan(SCAN_ESC)}, std::nullopt},
  };
  for (const auto& [present, strokes, answer] : cases) {
    SCOPED_TRACE(testing::Message() << strokes.size() << " strokes");
    keys.assign(strokes.begin(), strokes.end());
    ListQuestion question(EFI_IFR_ORDERED_LIST_OP, 3);
    question.Order(present);
    DisplayFormData form = Form();
    const Result<EditorAnswer> ordered =
        RunSelectionPopUp({.form = form, .question = question.statement, .area = kWholeScreen});
    ASSERT_TRUE(ordered);
    // Has to stop the test when it fails, since the answer is read right after.
    ASSERT_EQ(ordered->has_value(), answer.has_value());
    if (answer) {
      const DisplayHiiValue& order = **ordered;
      // An option's value is one byte here, so the bytes of the buffer are the order itself.
      EXPECT_EQ(Order(order.Buffer, order.Buffer + order.BufferBytes), *answer);
      gBS->FreePool(order.Buffer);
    }
    EXPECT_TRUE(keys.empty());
  }
}

// No strokes are queued, so the editor has to come back without reading a key, and without
// reporting a failure.
TEST_F(EditorTest, AQuestionWithoutOptionsHasNothingToPick) {
  for (const UINT8 kind : {EFI_IFR_ONE_OF_OP, EFI_IFR_ORDERED_LIST_OP}) {
    ListQuestion question(kind, 0);
    DisplayFormData form = Form();
    const Result<EditorAnswer> picked =
        RunSelectionPopUp({.form = form, .question = question.statement, .area = kWholeScreen});
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->has_value());
  }
}

}  // namespace
}  // namespace formview
