// A form's statements, laid out as one long column of lines.
#pragma once

#include "formview/look/records.h"
#include "formview/menu/layout.h"

namespace formview {

struct DisplayMenuOption {
  INTN EndLine() const { return first_line + row_span; }

  DisplayStatement* statement = nullptr;
  TextLines prompt;
  // The option column: the value, the second text of a text statement, or the three fields of a date or a time.
  TextLines value;
  INTN prompt_column = 0;
  // The columns that the prompt covers with its padding.
  INTN prompt_span = 0;
  INTN first_line = 0;
  INTN row_span = 1;
  bool has_option_column = false;
  bool is_greyed_out = false;
  // Greyed out or read-only.
  bool is_locked = false;
  // The highlight rests on other options only while no selectable one is in view, and is not drawn then.
  bool is_selectable = false;
  bool is_mismatch = false;
};

using Menu = Vector<DisplayMenuOption>;

Result<Menu> BuildMenuOptions(const DisplayFormData& form, const Layout& layout);

// The option column as it reads with an answer that the browser has yet to take. The option keeps its rows.
Result<void> ShowAnswer(DisplayMenuOption& option, const DisplayHiiValue& answer, const DisplayFormData& form,
                        const Layout& layout);

}  // namespace formview
