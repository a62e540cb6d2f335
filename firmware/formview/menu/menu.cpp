#include "formview/menu/menu.h"

#include <algorithm>
#include <utility>

#include "formview/look/texts.h"
#include "formview/questions/clock.h"
#include "formview/questions/option_text.h"
#include "lib/base/scope.h"

namespace formview {
namespace {

constexpr INTN kNestedIndent = 2;

Result<TextLines> ClockFieldsOf(const DisplayStatement& question) {
  TextLines fields;
  for (size_t index = 0; index < kClockFields; ++index) TRY(fields.Append(TRY(ClockField(question, index).Text())));
  return fields;
}

Result<OptionText> OptionColumnText(const DisplayStatement& statement, EFI_HII_HANDLE handle) {
  if (KindOf(statement) != EFI_IFR_TEXT_OP) return GetOptionText(statement, handle);
  const EFI_STRING_ID second_text = OpcodeOf<EFI_IFR_TEXT>(statement).TextTwo;
  if (second_text == 0) return OptionText();
  return OptionText{TRY(FetchHiiString(second_text, handle))};
}

bool HasOptionColumn(const DisplayMenuOption& option) {
  switch (KindOf(*option.statement)) {
    case EFI_IFR_SUBTITLE_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP: return false;
    case EFI_IFR_TEXT_OP: return !option.value.empty();
    default: return true;
  }
}

bool IsMenuOptionSelectable(const DisplayMenuOption& option) {
  const bool has_text = !option.prompt.empty() || !option.value.empty();
  return has_text && !option.is_locked && KindOf(*option.statement) != EFI_IFR_SUBTITLE_OP;
}

struct PromptWidth {
  INTN text;
  INTN gap;
};

PromptWidth GetPromptWidth(const DisplayMenuOption& option, const Layout& layout) {
  const auto ending_at = [&](INTN end, INTN gap) { return PromptWidth{end - gap - option.prompt_column, gap}; };
  if (option.has_option_column) return ending_at(layout.OptionColumn(), 1);
  if (layout.is_modal) return ending_at(layout.area.right - layout.margin, Layout::kPromptIndent);
  return ending_at(layout.HelpColumn(), 2);
}

Result<TextLines> ValueLines(const DisplayStatement& statement, const OptionText& shown, const Layout& layout) {
  return IsDateOrTime(statement) ? ClockFieldsOf(statement) : SplitLineByWidth(shown.text, layout.option_width - 1);
}

Result<DisplayMenuOption> LayOut(DisplayStatement& statement, INTN indent, const DisplayFormData& form,
                                 const Layout& layout) {
  DisplayMenuOption option = {.statement = &statement, .prompt_column = layout.PromptColumn() + indent};
  const OptionText shown = TRY(OptionColumnText(statement, form.HiiHandle));
  option.is_mismatch = shown.is_mismatch;
  option.value = TRY(ValueLines(statement, shown, layout));
  option.has_option_column = HasOptionColumn(option);

  // Every statement begins as a subtitle does.
  const String prompt = TRY(FetchHiiString(OpcodeOf<EFI_IFR_SUBTITLE>(statement).Statement.Prompt, form.HiiHandle));
  const PromptWidth width = GetPromptWidth(option, layout);
  option.prompt = TRY(SplitLineByWidth(prompt, width.text));
  option.prompt_span = width.text + width.gap;
  if (!IsDateOrTime(statement)) {
    option.row_span = std::max({option.row_span, std::ssize(option.prompt), std::ssize(option.value)});
  }

  option.is_greyed_out = (statement.Attribute & (DISPLAY_ATTR_GRAYOUT | DISPLAY_ATTR_LOCK)) != 0 ||
                         (form.Attribute & DISPLAY_ATTR_LOCK) != 0;
  option.is_locked = option.is_greyed_out || (statement.Attribute & DISPLAY_ATTR_READONLY) != 0;
  option.is_selectable = IsMenuOptionSelectable(option);
  return option;
}

}  // namespace

Result<Menu> BuildMenuOptions(const DisplayFormData& form, const Layout& layout) {
  Menu menu;
  const auto add = [&](DisplayStatement& statement, INTN indent) -> Result<void> {
    DisplayMenuOption option = TRY(LayOut(statement, indent, form, layout));
    option.first_line = menu.empty() ? 0 : menu.back().EndLine();
    return menu.Append(std::move(option));
  };
  for (DisplayStatement& statement : RecordsOf<DisplayStatement>(form.Statements)) {
    if (KindOf(statement) == EFI_IFR_GUID_OP) continue;
    TRY(add(statement, 0));
    for (DisplayStatement& nested : RecordsOf<DisplayStatement>(statement.NestedStatements)) {
      if (KindOf(nested) != EFI_IFR_GUID_OP) TRY(add(nested, kNestedIndent));
    }
  }
  return menu;
}

Result<void> ShowAnswer(DisplayMenuOption& option, const DisplayHiiValue& answer, const DisplayFormData& form,
                        const Layout& layout) {
  DisplayStatement& statement = *option.statement;
  const ScopeGuard restore(
      [&statement, kept = std::exchange(statement.QuestionValue, answer)] { statement.QuestionValue = kept; });
  option.value = TRY(ValueLines(statement, TRY(OptionColumnText(statement, form.HiiHandle)), layout));
  return {};
}

}  // namespace formview
