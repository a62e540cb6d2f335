#include "formview/menu/layout.h"

#include <algorithm>

#include "lib/base/text.h"

namespace formview {
namespace {

constexpr CHAR16 kMarks[] = {kNarrowGlyphs, kWideGlyphs, CHAR_NULL};
constexpr CHAR16 kIdleReturn[] = {kNarrowGlyphs, CHAR_CARRIAGE_RETURN, CHAR_NULL};
constexpr size_t kMarkLength = 1;

// The length of the first line of a text that begins with a mark. However narrow the line, it takes a character.
size_t LineLength(TextView text, INTN width) {
  const size_t fitting = std::max(CutToColumns(text, width).size(), kMarkLength + 1);
  const size_t line_end = Left(text, fitting + 1).find_first_of(u"\r\n");
  if (line_end != TextView::npos) return line_end;
  if (fitting == text.size()) return fitting;
  const size_t blank = Left(text, fitting).rfind(u' ');
  return blank != TextView::npos && blank > kMarkLength ? blank : fitting;
}

// What stands between two lines and belongs to neither.
size_t BreakLength(TextView rest) {
  if (rest.starts_with(u"\r\n") || rest.starts_with(u"\n\r")) return 2;
  return rest.starts_with(u' ') || rest.starts_with(u'\r') || rest.starts_with(u'\n') ? 1 : 0;
}

}  // namespace

Layout::Layout(const Area& statement_area, bool is_modal_form)
    : area(statement_area),
      is_modal(is_modal_form),
      margin(is_modal ? area.Width() / 6 : 0),
      option_width(area.Width() / 3 + 1),
      help_width(option_width - 1 - kPromptIndent),
      prompt_width(area.Width() - kPromptIndent - option_width - help_width),
      rows(std::max<INTN>(area.Height() - 2, 1)) {}

Result<TextLines> SplitLineByWidth(TextView text, INTN width) {
  // Each line's mark is written over the character before it, which has been dealt with by then.
  String marked = TRY(String::Join({u" ", text}));
  CHAR16 mark = kNarrowGlyphs;
  TextLines lines;
  for (size_t next = kMarkLength; next < marked.size();) {
    if (Mid(marked.View(), next).starts_with(kIdleReturn)) {
      next += TextView(kIdleReturn).size();
      mark = kNarrowGlyphs;
      continue;
    }
    marked[next - kMarkLength] = mark;
    const TextView rest = Mid(marked.View(), next - kMarkLength);
    const TextView line = Left(rest, LineLength(rest, width));
    TRY(lines.Append(TRY(String::Copy(line))));
    mark = line[line.find_last_of(kMarks)];
    next += line.size() - kMarkLength + BreakLength(Mid(rest, line.size()));
  }
  return lines;
}

}  // namespace formview
