// A pop-up list of a question's options: to pick one of them, or to put them in order.

#include <algorithm>

#include "formview/editors/editors.h"
#include "formview/look/dialog.h"
#include "formview/questions/values.h"

namespace formview {
namespace {

constexpr TextView kEllipsis = u"...";
// From the box's left edge to the texts, and how much wider than the longest text the box is.
constexpr INTN kTextIndent = 2;
constexpr INTN kBoxMargins = 7;

class PickList {
 public:
  static Result<PickList> Of(Options options, const EditRequest& request) {
    PickList list;
    INTN longest = 0;
    for (const DisplayQuestionOption* option : options) {
      TRY(list.texts_.Append(TRY(TextOf(*option, request.form.HiiHandle))));
      longest = std::max(longest, ColumnsOf(list.texts_.back()));
    }
    list.options_ = std::move(options);

    const Area& area = request.area;
    const INTN width = std::min(longest + kBoxMargins, area.Width());
    const INTN rows = std::max<INTN>(std::min(std::ssize(list.options_), area.Height() - 2), 1);
    const INTN left = area.left + (area.Width() - width) / 2;
    const INTN top = area.top + (area.Height() - 2 - rows) / 2;
    list.box_ = {left, left + width, top, top + rows + 2};
    list.rows_ = static_cast<size_t>(rows);
    return list;
  }

  const Options& Order() const { return options_; }
  const DisplayQuestionOption& Current() const { return *options_[current_]; }

  void MoveTo(size_t index) {
    current_ = index;
    first_ = std::min(first_, index);
    if (index >= first_ + rows_) first_ = index + 1 - rows_;
  }

  // Whether the user ended it with Enter, and not with Escape.
  bool Run(bool may_reorder) {
    const ScopedConsole console(false);
    for (;;) {
      Draw();
      const EFI_INPUT_KEY key = ReadKeyBlocking();
      if (key.UnicodeChar == CHAR_CARRIAGE_RETURN || key.ScanCode == SCAN_ESC) return key.ScanCode != SCAN_ESC;
      const bool carries_up = may_reorder && key.UnicodeChar == u'+';
      const bool carries_down = may_reorder && key.UnicodeChar == u'-';
      if ((carries_up || key.ScanCode == SCAN_UP) && current_ > 0) Step(current_ - 1, carries_up);
      if ((carries_down || key.ScanCode == SCAN_DOWN) && current_ + 1 < options_.size()) {
        Step(current_ + 1, carries_down);
      }
    }
  }

 private:
  void Step(size_t neighbour, bool carries_option) {
    if (carries_option) {
      std::swap(options_[current_], options_[neighbour]);
      std::swap(texts_[current_], texts_[neighbour]);
    }
    MoveTo(neighbour);
  }

  void Draw() const {
    const INTN middle = (box_.left + box_.right) / 2;
    ClearScreenLines({box_.left + 1, box_.right - 1, box_.top + 1, box_.bottom - 1}, kColourOfPopup);
    DrawBox(box_);
    if (first_ > 0) PrintGlyphAt(middle, box_.top, GEOMETRICSHAPE_UP_TRIANGLE);
    if (first_ + rows_ < texts_.size()) PrintGlyphAt(middle, box_.bottom - 1, GEOMETRICSHAPE_DOWN_TRIANGLE);
    for (size_t line = 0; line < rows_; ++line) {
      SetColour(first_ + line == current_ ? kColourOfPickList : kColourOfPopup);
      DrawText(box_.top + 1 + static_cast<INTN>(line), texts_[first_ + line]);
    }
  }

  void DrawText(INTN row, TextView text) const {
    const INTN column = box_.left + kTextIndent;
    const bool fits = column + ColumnsOf(text) < box_.right;
    const TextView shown = fits ? text : CutToColumns(text, box_.Width() - kBoxMargins);
    PrintAt(column, row, shown);
    if (!fits) PrintAt(column + ColumnsOf(shown), row, kEllipsis);
  }

  Options options_;
  Vector<String> texts_;
  Area box_;
  size_t rows_ = 0;
  size_t first_ = 0;
  size_t current_ = 0;
};

Result<EditorAnswer> PickOption(const EditRequest& request) {
  const auto is_present = [&](const DisplayQuestionOption& option) {
    return CompareDisplayValues(request.question.QuestionValue, ValueOf(option), request.form.HiiHandle).ValueOr(1) ==
           0;
  };
  PickList list = TRY(PickList::Of(TRY(OptionsOf(request.question)), request));
  for (size_t index = 0; index < list.Order().size(); ++index) {
    if (is_present(*list.Order()[index])) list.MoveTo(index);
  }
  if (!list.Run(false) || is_present(list.Current())) return kNoChange;
  return TRY(AnswerWithOption(list.Current()));
}

Result<EditorAnswer> OrderOptions(const EditRequest& request) {
  const Ordering present = TRY(ReorderOptionsByValue(request.question));
  if (present.options.empty()) return kNoChange;
  PickList list = TRY(PickList::Of(TRY(Options::Copy(present.options)), request));
  if (!list.Run(true) || std::ranges::equal(list.Order(), present.options)) return kNoChange;
  return TRY(AnswerWithOrder(request.question, list.Order()));
}

}  // namespace

Result<EditorAnswer> RunSelectionPopUp(const EditRequest& request) {
  if (RecordsOf<DisplayQuestionOption>(request.question.Options).empty()) return kNoChange;
  return KindOf(request.question) == EFI_IFR_ORDERED_LIST_OP ? OrderOptions(request) : PickOption(request);
}

}  // namespace formview
