#include "board/browser/browser.h"

#include <deque>
#include <functional>

#include "lib/base/list.h"
#include "lib/hii/forms.h"
#include "lib/hii/setup_page.h"
#include "tests/support/hii_test.h"
#include "tests/support/messages/messages.h"
#include "uefi/form_display.h"

namespace {

using testing::ElementsAre;

struct [[gnu::packed]] Stored {
  UINT8 enabled;
  UINT16 number;
  CHAR16 name[4];
};

enum : EFI_QUESTION_ID { kEnabled = 1, kNumber, kName, kDown, kNowhere, kSave };
constexpr EFI_GUID kGuid = "7f0d3c52-6a41-4b9e-8c17-d25e09b4a6f3"_guid;
constexpr ifr::Storage kStorage{.guid = kGuid, .name = u"Stored", .id = 1, .size = sizeof(Stored)};
constexpr UINT8 kCalls = EFI_IFR_FLAG_CALLBACK;
constexpr auto kForms = ifr::FormSet(
    {.guid = kGuid, .title = 1, .help = 1}, ifr::VarStore(kStorage),
    ifr::Form(
        1, 1, ifr::CheckBox({.id = kEnabled, .prompt = 1, .field = kStorage.At(0)}),
        ifr::SuppressIf(
            ifr::Equals(kEnabled, 0) || !ifr::Equals(kEnabled, 1),
            ifr::Numeric(
                {.id = kNumber, .prompt = 1, .flags = kCalls | EFI_IFR_FLAG_RESET_REQUIRED, .field = kStorage.At(1)},
                EFI_IFR_NUMERIC_SIZE_2, {0, 999}, ifr::Default(EFI_IFR_TYPE_NUM_SIZE_16, 42))),
        ifr::Goto(2, {.id = kDown, .prompt = 1}), ifr::Goto(9, {.id = kNowhere, .prompt = 1, .flags = kCalls})),
    ifr::Form(2, 1, ifr::String({.id = kName, .prompt = 1, .field = kStorage.At(3)}, {0, 4}),
              ifr::Action({.id = kSave, .prompt = 1, .flags = kCalls})));

class Page final : public SetupPage {
 public:
  Page() : SetupPage({.form_set = kGuid, .forms = kForms, .strings = test::msg::kPackages, .storage = &kStorage}) {}

  Stored stored = {.enabled = 0, .number = 7, .name = {}};
  bool refuses = false;
  std::vector<EFI_QUESTION_ID> changing;

 private:
  Result<void> Load(MutableByteSpan storage) override {
    WriteAt(storage, 0, stored);
    return {};
  }
  Result<void> Commit(const Changes& changes) override {
    return refuses ? EFI_DEVICE_ERROR : changes.ApplyTo(MutableBytesOf(stored));
  }

  // The number is refused when it is odd, and otherwise halved. Saving counts the number up behind the user's back.
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override {
    if (event.action == EFI_BROWSER_ACTION_CHANGING) changing.push_back(event.question);
    if (event.question == kNumber && event.action == EFI_BROWSER_ACTION_CHANGING) {
      if (event.value.u16 % 2 != 0) return Error(EFI_INVALID_PARAMETER);
      event.value.u16 /= 2;
      return EFI_BROWSER_ACTION_REQUEST_NONE;
    }
    if (event.question != kSave || event.action != EFI_BROWSER_ACTION_CHANGED) return Error(EFI_UNSUPPORTED);
    Stored edited = {};
    TRY(ReadBrowserData(MutableBytesOf(edited)));
    ++edited.number;
    TRY(WriteBrowserData(BytesOf(edited)));
    return EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT;
  }
};

// The display engine is a script: each step is shown one form, and answers.
using Step = std::function<void(DisplayFormData& form, DisplayUserInput& input)>;
std::deque<Step> gSteps;
UINT32 gConfirmation;

EFI_QUESTION_ID IdOf(const DisplayStatement& statement) {
  return reinterpret_cast<EFI_IFR_ACTION*>(statement.OpCode)->Question.QuestionId;
}

DisplayStatement* Find(DisplayFormData& form, EFI_QUESTION_ID id) {
  for (DisplayStatement& statement : ListView<&DisplayStatement::Link>(form.Statements)) {
    if (IdOf(statement) == id) return &statement;
  }
  return nullptr;
}

Step Choose(EFI_QUESTION_ID id, UINT64 value = 0) {
  return [=](DisplayFormData& form, DisplayUserInput& input) {
    ASSERT_NE(input.Highlighted = Find(form, id), nullptr) << id;
    input.NewValue.Value.u64 = value;
  };
}

Step Act(UINT32 action) {
  return [=](DisplayFormData&, DisplayUserInput& input) { input.Action = action; };
}

Step Look(const std::function<void(DisplayFormData&)>& check) {
  return [=](DisplayFormData& form, DisplayUserInput& input) { check(form), input.Action = DISPLAY_ACTION_NONE; };
}

class Browser : public HiiTest {
 protected:
  Browser() {
    board::AddDevice<board::FormBrowser>();
    EXPECT_TRUE(page_.Install());
  }

  // Whether a reset was asked for.
  bool Visit(std::initializer_list<Step> script) {
    static FORM_DISPLAY_PROTOCOL display = {[](DisplayFormData* form, DisplayUserInput* input) EFIAPI -> EFI_STATUS {
                                              if (gSteps.empty()) return EFI_ABORTED;
                                              gSteps.front()(*form, *input);
                                              gSteps.pop_front();
                                              return EFI_SUCCESS;
                                            },
                                            []() EFIAPI {}, []() EFIAPI { return gConfirmation; }};
    const InstalledProtocol engine = *InstallProtocol(nullptr, display);
    gSteps = script;
    const auto* browser = *LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
    EFI_HII_HANDLE handle = page_.HiiHandle();
    EFI_BROWSER_ACTION_REQUEST request = 0;
    EXPECT_EQ(browser->SendForm(browser, &handle, 1, nullptr, 0, nullptr, &request), EFI_SUCCESS);
    EXPECT_TRUE(gSteps.empty());
    return request == EFI_BROWSER_ACTION_REQUEST_RESET;
  }

  Page page_;
};

TEST_F(Browser, EditsSurviveMovesBetweenFormsUntilAnActionCommitsThem) {
  EXPECT_TRUE(Visit({
      Look([](DisplayFormData& form) { EXPECT_TRUE(Find(form, kNumber) == nullptr && !form.Modified); }),
      Choose(kEnabled, 1),
      Choose(kNumber, 0x1'0064),
      Choose(kNumber, 3),
      Choose(kDown),
      [](DisplayFormData& form, DisplayUserInput& input) {
        input = {.Highlighted = Find(form, kName),
                 .NewValue = {.Buffer = static_cast<UINT8*>(PoolAllocCopy(10, u"full")), .BufferBytes = 10}};
      },
      Look([](DisplayFormData& form) {
        EXPECT_EQ(TextView(reinterpret_cast<CHAR16*>(Find(form, kName)->QuestionValue.Buffer)), u"full");
      }),
      Choose(kSave),
      Look([](DisplayFormData& form) { EXPECT_TRUE(IdOf(*form.HighlightStatement) == kDown && !form.Modified); }),
      Choose(kNowhere),
  }));
  EXPECT_TRUE(page_.stored.enabled == 1 && page_.stored.number == 51 && page_.stored.name[3] == u'l');
  EXPECT_THAT(page_.changing, ElementsAre(kNumber, kNumber, kSave, kNowhere));
}

TEST_F(Browser, AsksBeforeChangesAreLeft) {
  gConfirmation = DISPLAY_ACTION_DISCARD;
  EXPECT_FALSE(Visit({Act(DISPLAY_ACTION_DEFAULT), Act(DISPLAY_ACTION_FORM_EXIT)}));
  EXPECT_EQ(+page_.stored.number, 7);
  gConfirmation = DISPLAY_ACTION_NONE;
  Visit({Act(DISPLAY_ACTION_DEFAULT), Act(DISPLAY_ACTION_FORM_EXIT),
         Look([](auto&) { gConfirmation = DISPLAY_ACTION_SUBMIT; }), Act(DISPLAY_ACTION_FORM_EXIT)});
  EXPECT_EQ(+page_.stored.number, 42);
}

TEST_F(Browser, ARefusedCommitIsKeptOrDiscardedAsTheUserSays) {
  const auto answer = [](UINT32 action) -> Step {
    return [=](DisplayFormData& form, DisplayUserInput& input) {
      EXPECT_EQ(form.BrowserStatus, DISPLAY_STATUS_SUBMIT_FAIL);
      input.Action = action;
    };
  };
  page_.refuses = true;
  Visit({Choose(kEnabled, 1), Act(DISPLAY_ACTION_SUBMIT), answer(DISPLAY_ACTION_GOTO),
         Look([](DisplayFormData& form) { EXPECT_TRUE(form.Modified); }), Act(DISPLAY_ACTION_SUBMIT),
         answer(DISPLAY_ACTION_DISCARD), Look([](DisplayFormData& form) { EXPECT_FALSE(form.Modified); }),
         Act(DISPLAY_ACTION_FORM_EXIT)});
}

}  // namespace
