// The fixture of the setup pages' tests: the board's form browser, and a script in place of the display engine.
#pragma once

#include <cstring>
#include <deque>
#include <functional>

#include "board/browser/browser.h"
#include "bootvane/boot_test.h"
#include "bootvane/devices/connect.h"
#include "lib/base/list.h"
#include "lib/base/text.h"
#include "lib/hii/strings.h"
#include "lib/load_option/store.h"
#include "uefi/form_display.h"

namespace bootvane {

class SetupPagesTest : public BootFlowTest {
 protected:
  // Is shown one form, and answers.
  using Step = std::function<void(DisplayFormData& form, DisplayUserInput& input)>;
  using Numbers = std::vector<UINT16>;

  SetupPagesTest() {
    board::AddDevice<board::FormBrowser>();
    Install(display_);
    gAllDriversConnected = true;
  }
  ~SetupPagesTest() override { gAllDriversConnected = false; }

  // The user must come to the end of the script, and must have left the pages by then.
  static void Play(const std::function<Result<void>()>& pages, std::initializer_list<Step> script) {
    steps = script;
    EXPECT_EQ(pages().Status(), EFI_SUCCESS);
    EXPECT_EQ(steps.size(), 0U);
  }

  // The title, then every statement that has a text, with its value behind a colon.
  static Step See(const Log& lines) {
    return [=](DisplayFormData& form, DisplayUserInput& input) {
      Log seen = {TextOf(form, form.FormTitle)};
      for (DisplayStatement* statement : StatementsOf(form)) {
        const std::string line = PromptOf(form, *statement) + ValueOf(form, *statement);
        if (!Trim(AsciiView(line)).empty()) seen.push_back(line);
      }
      EXPECT_EQ(seen, lines);
      input.Action = DISPLAY_ACTION_NONE;
    };
  }

  // These name a statement by the start of its prompt.
  static Step Choose(const std::string& prompt, UINT64 value = 0) {
    return Edit(prompt, [=](auto&, auto&, DisplayHiiValue& answer) { answer.Value.u64 = value; });
  }
  static Step Pick(const std::string& prompt, const std::string& option) {
    return Edit(prompt, [=](DisplayFormData& form, DisplayStatement& statement, DisplayHiiValue& answer) {
      answer.Value.u64 = OptionsOf(form, statement).at(option);
    });
  }
  static Step Fill(const std::string& prompt, const auto& items) {
    return Edit(prompt, [=](auto&, auto&, DisplayHiiValue& answer) {
      answer.BufferBytes = static_cast<UINT16>(BytesOf(items).size());
      answer.Buffer = static_cast<UINT8*>(PoolAllocCopy(answer.BufferBytes, items.data()));
    });
  }
  static Step Act(UINT32 action, UINT32 expected_status = 0) {
    return [=](DisplayFormData& form, DisplayUserInput& input) {
      EXPECT_EQ(form.BrowserStatus, expected_status);
      input.Action = action;
    };
  }
  static Step Do(const std::function<void()>& action) {
    return [=](DisplayFormData&, DisplayUserInput& input) { action(), input.Action = DISPLAY_ACTION_NONE; };
  }
  static inline const Step kEscape = Act(DISPLAY_ACTION_FORM_EXIT, 0);

  static void AddOption(UINT16 number, TextView description, UINT32 attributes = LOAD_OPTION_ACTIVE,
                        TextView path = u"Pci(1,0)", ByteSpan data = {}, OptionKind kind = OptionKind::kBoot) {
    LoadOption option = *MakeLoadOption(description, Path(path), data);
    option.attributes = attributes;
    EXPECT_TRUE(WriteLoadOption(kind, number, option) && InsertIntoOrder(kind, number));
  }
  static Numbers Order(OptionKind kind = OptionKind::kBoot) {
    const Vector<UINT16> order = *ReadOrder(kind);
    return {order.begin(), order.end()};
  }

 private:
  static Step Edit(const std::string& prompt,
                   const std::function<void(DisplayFormData&, DisplayStatement&, DisplayHiiValue&)>& answer) {
    return [=](DisplayFormData& form, DisplayUserInput& input) {
      for (DisplayStatement* statement : StatementsOf(form)) {
        if (statement->OpCode->OpCode == EFI_IFR_SUBTITLE_OP || !PromptOf(form, *statement).starts_with(prompt))
          continue;
        input.Highlighted = statement;
        return answer(form, *statement, input.NewValue);
      }
      FAIL() << "\"" << TextOf(form, form.FormTitle) << "\" has no " << prompt;
    };
  }

  static std::vector<DisplayStatement*> StatementsOf(DisplayFormData& form) {
    std::vector<DisplayStatement*> all;
    for (DisplayStatement& outer : ListView<&DisplayStatement::Link>(form.Statements)) {
      all.push_back(&outer);
      for (DisplayStatement& inner : ListView<&DisplayStatement::Link>(outer.NestedStatements)) all.push_back(&inner);
    }
    return all;
  }

  static std::string TextOf(const DisplayFormData& form, EFI_STRING_ID id) {
    return Narrow(HiiStringGet(form.HiiHandle, id).ValueOr({}));
  }
  static std::string PromptOf(const DisplayFormData& form, const DisplayStatement& statement) {
    return TextOf(form, reinterpret_cast<const EFI_IFR_SUBTITLE*>(statement.OpCode)->Statement.Prompt);
  }

  static std::map<std::string, UINT64> OptionsOf(const DisplayFormData& form, DisplayStatement& statement) {
    std::map<std::string, UINT64> options;
    for (const DisplayQuestionOption& option : ListView<&DisplayQuestionOption::Link>(statement.Options)) {
      std::memcpy(&options[TextOf(form, option.OpCode->Option)], &option.OpCode->Value, 1U << option.OpCode->Type);
    }
    return options;
  }

  static std::string ValueOf(const DisplayFormData& form, DisplayStatement& statement) {
    const DisplayHiiValue& value = statement.QuestionValue;
    const auto name_of = [&](UINT64 wanted) -> std::string {
      for (const auto& [text, number] : OptionsOf(form, statement)) {
        if (number == wanted) return ": " + text;
      }
      return ": " + std::to_string(wanted);
    };
    if (value.Type == EFI_IFR_TYPE_STRING) return ": " + Narrow(reinterpret_cast<const CHAR16*>(value.Buffer));
    if (value.Type <= EFI_IFR_TYPE_BOOLEAN) return name_of(value.Value.u64);
    std::string names;
    for (ByteReader list({value.Buffer, value.BufferBytes}); list.Peek<UINT32>().ValueOr(0) != 0;) {
      names += name_of(*list.Read<UINT32>());
    }
    return names;
  }

  static EFI_STATUS EFIAPI ShowForm(DisplayFormData* form, DisplayUserInput* input) {
    if (steps.empty()) return EFI_ABORTED;
    const Step step = std::move(steps.front());
    steps.pop_front();
    step(*form, *input);
    return EFI_SUCCESS;
  }

  static inline std::deque<Step> steps;
  FORM_DISPLAY_PROTOCOL display_ = {ShowForm, []() EFIAPI {}, []() EFIAPI { return DISPLAY_ACTION_DISCARD; }};
};

}  // namespace bootvane
