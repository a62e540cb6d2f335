#include "formview/menu/highlight_memory.h"

namespace formview {
namespace {

// 0 for a statement that is too short to be a question.
EFI_QUESTION_ID QuestionIdOf(const DisplayStatement& statement) {
  const bool is_question = statement.OpCode->Length >= sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_IFR_QUESTION_HEADER);
  return is_question ? OpcodeOf<EFI_IFR_ACTION>(statement).Question.QuestionId : 0;
}

}  // namespace

HighlightMemory::Bookmark::Bookmark(const Menu& menu, size_t index) : question_(QuestionIdOf(*menu[index].statement)) {
  opcode_.Append(OpcodeBytes(*menu[index].statement->OpCode));
  for (size_t earlier = 0; earlier < index; ++earlier) occurrence_ += Resembles(menu[earlier]) ? 1 : 0;
}

bool HighlightMemory::Bookmark::Resembles(const DisplayMenuOption& option) const {
  const DisplayStatement& statement = *option.statement;
  return question_ != 0 ? QuestionIdOf(statement) == question_ : BytesEqual(OpcodeBytes(*statement.OpCode), opcode_);
}

std::optional<size_t> HighlightMemory::Bookmark::FindIn(const Menu& menu) const {
  size_t seen = 0;
  for (size_t index = 0; index < menu.size(); ++index) {
    if (Resembles(menu[index]) && seen++ == occurrence_) return index;
  }
  return std::nullopt;
}

void HighlightMemory::SaveHighlightMenuInfo(const DisplayFormData& form, const Menu& menu, const Viewport& view) {
  handle_ = form.HiiHandle;
  form_ = form.FormId;
  if (menu.empty()) {
    highlight_ = top_ = {};
    return;
  }
  highlight_ = {menu, view.Highlight()};
  field_ = view.Field();
  top_ = {menu, view.Top()};
  top_skip_ = view.Scroll() - menu[view.Top()].first_line;
}

void HighlightMemory::ChooseTopAndHighlight(const DisplayFormData& form, const Menu& menu, Viewport& view) {
  const bool is_expected = std::exchange(expects_same_form_, false);
  const bool is_same_form = form.HiiHandle == handle_ && form.FormId == form_;
  const std::optional<size_t> remembered = is_same_form ? highlight_.FindIn(menu) : std::nullopt;
  const DisplayMenuOption* named =
      menu.FindIf([&](const DisplayMenuOption& option) { return option.statement == form.HighlightStatement; });

  if (remembered && (is_expected || named == &menu[*remembered])) {
    if (const std::optional<size_t> top = top_.FindIn(menu)) {
      view.Restore(*remembered, field_, menu[*top].first_line + top_skip_);
    } else {
      view.Reveal(*remembered, field_);
    }
  } else if (named != nullptr && !(is_expected && is_same_form)) {
    view.Reveal(menu.IndexOf(named));
  }
}

}  // namespace formview
