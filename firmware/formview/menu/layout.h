// How the statement area is divided, and how texts are broken to fit its columns.
#pragma once

#include "formview/look/screen.h"

namespace formview {

// From the left: an indent, the prompts, the options and the help. A modal form has margins, and no help. The area's
// first and last row are for the scroll arrows.
struct Layout {
  static constexpr INTN kPromptIndent = 3;

  Layout(const Area& statement_area, bool is_modal_form);

  INTN PromptColumn() const { return area.left + margin + kPromptIndent; }
  INTN OptionColumn() const { return PromptColumn() + prompt_width; }
  INTN HelpColumn() const { return area.right - help_width; }
  INTN ArrowColumn() const { return area.left + prompt_width + option_width + 1; }
  INTN FirstRow() const { return area.top + 1; }

  Area area;
  bool is_modal;
  INTN margin;
  INTN option_width;
  INTN help_width;
  INTN prompt_width;
  // For statements; at least one.
  INTN rows;
};

using TextLines = Vector<String>;

// Breaks a text at its line ends, and at the last blank that fits or else within a word. Each line begins with the
// mark of its glyphs' width. An empty text has no lines.
Result<TextLines> SplitLineByWidth(TextView text, INTN width);

}  // namespace formview
