#include "formview/menu/help_column.h"

#include <algorithm>

#include "formview/notices.h"
#include "formview/questions/clock.h"

namespace formview {
namespace {

// A page in the middle gives its first and its last row to the marks that there is more.
constexpr INTN kMoreRows = 2;

Result<String> HelpOf(const DisplayMenuOption& option, EFI_HII_HANDLE handle) {
  const DisplayStatement& statement = *option.statement;
  const EFI_STRING_ID id = OpcodeOf<EFI_IFR_SUBTITLE>(statement).Statement.Help;
  String help;
  if (id != 0 && option.is_selectable) help = TRY(FetchHiiString(id, handle));
  if (IsDateOrTime(statement) && ClockField(statement, 0).IsUnreadable()) {
    TRY(help.Append(TRY(GetDisplayString(msg::kClockUnreadable))));
  }
  return help;
}

}  // namespace

Result<void> HelpColumn::FormatHelpString(const DisplayMenuOption* option, EFI_HII_HANDLE handle) {
  page_ = 0;
  lines_.Clear();
  if (option != nullptr) lines_ = TRY(SplitLineByWidth(TRY(HelpOf(*option, handle)), layout_.help_width - 1));
  return {};
}

INTN HelpColumn::PageCount() const {
  const INTN lines = std::ssize(lines_);
  const INTN per_page = layout_.rows - kMoreRows;
  if (lines <= layout_.rows || per_page <= 0) return 1;
  if (lines <= 2 * (per_page + 1)) return 2;
  return (lines - 1 + per_page - 1) / per_page;
}

void HelpColumn::TurnPage(INTN pages_on) { page_ = std::clamp<INTN>(page_ + pages_on, 0, PageCount() - 1); }

Result<void> HelpColumn::Draw() const {
  SetColour(kColourOfHelpText);
  for (INTN row = 0; row < layout_.rows; ++row) {
    const auto line = static_cast<size_t>(page_ * (layout_.rows - kMoreRows) + row);
    PrintAtWithWidth(layout_.HelpColumn(), layout_.FirstRow() + row, line < lines_.size() ? lines_[line].View() : u"",
                     layout_.help_width);
  }
  if (page_ > 0) TRY(DrawMore(msg::kMoreAbove, layout_.FirstRow()));
  if (page_ + 1 < PageCount()) TRY(DrawMore(msg::kMoreBelow, layout_.FirstRow() + layout_.rows - 1));
  return {};
}

Result<void> HelpColumn::DrawMore(EFI_STRING_ID id, INTN row) const {
  constexpr INTN kRightMargin = 2;
  const String whole_mark = TRY(GetDisplayString(id));
  const TextView mark = CutToColumns(whole_mark, layout_.help_width - kRightMargin);
  ClearScreenLines({layout_.HelpColumn(), layout_.area.right, row, row + 1}, kColourOfInfoText);
  PrintAt(layout_.area.right - kRightMargin - ColumnsOf(mark), row, mark);
  return {};
}

}  // namespace formview
