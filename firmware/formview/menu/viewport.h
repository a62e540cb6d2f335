// Which lines of a menu are in view and where the highlight is, and how the keys move both. It draws nothing.
#pragma once

#include "formview/menu/menu.h"

namespace formview {

// An empty menu can be viewed, but has no top and no highlight, and nothing moves in it.
class Viewport {
 public:
  // At the top, on the first selectable option in view.
  Viewport(const Menu& menu, INTN rows);

  // The first line in view, and the option that it belongs to.
  INTN Scroll() const { return scroll_; }
  size_t Top() const;
  size_t Highlight() const { return highlight_; }
  // Of a date or a time.
  size_t Field() const { return field_; }
  bool IsInView(size_t index) const;

  // Scrolls just far enough from the top to show the option.
  void Reveal(size_t index, size_t field = 0);
  // Goes back to an earlier view, unless that no longer shows the option.
  void Restore(size_t index, size_t field, INTN scroll);

  // Beyond either end, these two wrap around.
  void Up();
  void Down();
  void PageUp();
  void PageDown();
  void Left();
  void Right();

 private:
  enum class Way { kUp, kDown };
  enum class AtEdge { kStepOver, kStayInView };
  struct Stop {
    size_t index;
    // The rows that were passed over.
    INTN distance = 0;
    bool is_end_of_menu = false;
  };

  Stop MoveToNextSelectable(Way way, size_t from, INTN row_budget, AtEdge at_edge) const;
  void HighlightFirstInView();
  void SetHighlight(size_t index);
  void AdvanceTo(const Stop& stop);
  size_t Last() const { return menu_.size() - 1; }

  const Menu& menu_;
  INTN rows_;
  INTN scroll_ = 0;
  size_t highlight_ = 0;
  size_t field_ = 0;
};

}  // namespace formview
