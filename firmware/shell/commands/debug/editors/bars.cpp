#include "shell/commands/debug/editors/bars.h"

#include "lib/base/text.h"

namespace shell::debug1::editors {

void TitleBarDraw(Screen& screen, TextView title, TextView name, TextView details, bool is_modified) {
  constexpr size_t kNameWidth = 20;
  constexpr size_t kNameGap = 3;
  constexpr TextView kEllipsis = u"...";
  screen.BlankRow(0, Colour::kReverse);
  const Place name_place = {0, screen.Put({}, title).column + 1};
  if (name.empty()) return;

  const TextView base = Mid(name, name.rfind(u'\\') + 1);
  screen.Put(name_place, Left(base, kNameWidth));
  if (base.size() > kNameWidth) screen.Put({0, name_place.column + kNameWidth - kEllipsis.size()}, kEllipsis);
  const Place end = screen.Put({0, name_place.column + kNameWidth + kNameGap}, details);
  if (is_modified) screen.Put(end, u"Modified");
}

Place PromptBarDraw(Screen& screen, TextView prompt, TextView answer) {
  const size_t row = screen.Rows() - 1;
  const size_t last_column = screen.Columns() - 1;
  screen.BlankRow(row, Colour::kReverse);
  const size_t start = std::min(screen.Put({row, 0}, prompt).column + 1, last_column);
  return screen.Put({row, start}, Right(answer, last_column - start));
}

void StatusBar::Draw(Screen& screen, std::optional<Place> position, bool is_inserting) const {
  constexpr size_t kHintWidth = 21;
  const size_t row = screen.Rows() - 1;
  screen.BlankRow(row, Colour::kReverse);
  const ShortText lead =
      position ? ShortText(u" %ld,%ld       ", position->row + 1, position->column + 1) : ShortText(u"  ");
  screen.Put(screen.Put({row, 0}, lead), message_);
  screen.Put({row, screen.Columns() - std::min(kHintWidth, screen.Columns())},
             ShortText(u"|%s|   Help: Ctrl-E", is_inserting ? u"INS" : u"OVR"));
}

}  // namespace shell::debug1::editors
