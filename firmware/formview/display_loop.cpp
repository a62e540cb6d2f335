/*
 * Shows one form and handles keys, time-outs and refreshes until there is an answer for the
 * browser. It is a state machine: each handler returns the next state, and the loop ends at kExit
 * or on an error. The answer starts as the caller's blank one and is filled in along the way, the
 * highlighted statement at each drawing and a value or action just before leaving. The highlight
 * and the identity of the last form set outlive a call, so that the next one can carry on from the
 * same screen.
 */
#include "formview/display_loop.h"

#include "formview/editors/editors.h"
#include "formview/look/frame.h"
#include "formview/menu/help_column.h"
#include "formview/menu/highlight_memory.h"
#include "formview/menu/painter.h"
#include "formview/notices.h"
#include "formview/questions/option_text.h"
#include "lib/services/event.h"

namespace formview {
namespace {

// kRepaint leads to kReadKey, and a key to one of the states below them. Each of those goes back to one of the two, or
// puts the answer together and goes to kExit.
enum class State {
  kRepaint,
  kReadKey,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kLeft,
  kRight,
  kSelect,
  kToggle,
  kIncrease,
  kDecrease,
  kHelpBack,
  kHelpOn,
  kEscape,
  kHotKey,
  kExit,
};

// A key matches only if both its fields do. The field that a binding doesn't name is zero.
struct KeyBinding {
  EFI_INPUT_KEY key;
  State state;
};

// The keys that need a menu to act on.
constexpr KeyBinding kMenuKeys[] = {
    {{.ScanCode = SCAN_UP}, State::kUp},          {{.ScanCode = SCAN_DOWN}, State::kDown},
    {{.ScanCode = SCAN_PAGE_UP}, State::kPageUp}, {{.ScanCode = SCAN_PAGE_DOWN}, State::kPageDown},
    {{.ScanCode = SCAN_LEFT}, State::kLeft},      {{.ScanCode = SCAN_RIGHT}, State::kRight},
    {{.UnicodeChar = u'^'}, State::kUp},          {{.UnicodeChar = CHAR_CARRIAGE_RETURN}, State::kSelect},
    {{.UnicodeChar = u'v'}, State::kDown},        {{.UnicodeChar = u'V'}, State::kDown},
    {{.UnicodeChar = u'+'}, State::kIncrease},    {{.UnicodeChar = u'-'}, State::kDecrease},
    {{.UnicodeChar = u'u'}, State::kHelpBack},    {{.UnicodeChar = u'U'}, State::kHelpBack},
    {{.UnicodeChar = u'd'}, State::kHelpOn},      {{.UnicodeChar = u'D'}, State::kHelpOn},
    {{.UnicodeChar = u' '}, State::kToggle},
};

enum class DisplayEvent { kKey, kTimeOut, kRefresh };

struct FormSetIdentity {
  bool operator==(const FormSetIdentity&) const = default;

  EFI_HII_HANDLE handle = nullptr;
  EFI_GUID guid = {};
};

constinit FormSetIdentity gPreviousForm;
constinit HighlightMemory gHighlightMenuInfo;

Result<DisplayEvent> WaitForDisplayEvent(const DisplayFormData& form) {
  EFI_EVENT events[3] = {gST->ConIn->WaitForKey};
  UINTN count = 1;
  if (form.RefreshEvent != nullptr) events[count++] = form.RefreshEvent;
  // Declared outside the block because the event has to exist until the wait is over.
  Event timer;
  if (const UINT64 delay = GetFormExitTimeout(form); delay != 0) {
    timer = TRY(Event::Timeout(Interval::FromTimerUnits(delay)));
    events[count++] = timer.Get();
  }
  UINTN index = 0;
  TRY(gBS->WaitForEvent(count, events, &index));
  if (index == 0) return DisplayEvent::kKey;
  // The position alone doesn't tell the two apart: the timer is at 1 when the form has no refresh
  // event and at 2 when it has one. Without a refresh event the comparison is with null, which the
  // timer's event doesn't equal.
  return events[index] == form.RefreshEvent ? DisplayEvent::kRefresh : DisplayEvent::kTimeOut;
}

// Compares scan codes alone, so the caller must have dropped keys that carry a character; their
// scan code is zero by then. The first match wins.
const DisplayHotKey* FindHotKey(const DisplayFormData& form, const EFI_INPUT_KEY& key) {
  for (const auto& hot_key : RecordsOf<DisplayHotKey>(form.HotKeys)) {
    if (hot_key.Key->ScanCode == key.ScanCode) return &hot_key;
  }
  return nullptr;
}

// For a statement that is no question, the answer is empty: the browser acts on its having been chosen.
Result<EditorAnswer> ProcessStatementOption(const EditRequest& request) {
  switch (KindOf(request.question)) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_ORDERED_LIST_OP: return RunSelectionPopUp(request);
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP: return EditNumericValue(request);
    case EFI_IFR_STRING_OP: return EditStringValue(request);
    case EFI_IFR_PASSWORD_OP: return ProcessPassword(request);
    case EFI_IFR_CHECKBOX_OP: {
      DisplayHiiValue toggled = {.Type = request.question.QuestionValue.Type};
      toggled.Value.b = request.question.QuestionValue.Value.b == 0;
      return toggled;
    }
    default: return DisplayHiiValue{};
  }
}

// Serves for a single run over one form. The form, the layout and the menu are held by reference
// and must outlive it.
class DisplayLoop {
 public:
  DisplayLoop(DisplayFormData& form, const Layout& layout, Menu& menu)
      : form_(form),
        layout_(layout),
        menu_(menu),
        view_(menu, layout.rows),
        painter_(menu, layout, view_),
        help_(layout) {}

  Result<DisplayUserInput> Run(const DisplayUserInput& blank_answer) {
    answer_ = blank_answer;
    gHighlightMenuInfo.ChooseTopAndHighlight(form_, menu_, view_);
    // An error in a handler ends the run at once, and the answer gathered so far is not returned.
    for (State state = State::kRepaint; state != State::kExit;) state = TRY(Handle(state));
    return answer_;
  }

 private:
  Result<State> Handle(State state) {
    switch (state) {
      case State::kRepaint: return Repaint();
      case State::kReadKey: return ReadKey();
      case State::kUp: return Move(&Viewport::Up);
      case State::kDown: return Move(&Viewport::Down);
      case State::kPageUp: return Move(&Viewport::PageUp);
      case State::kPageDown: return Move(&Viewport::PageDown);
      case State::kLeft: view_.Left(); return State::kRepaint;
      case State::kRight: view_.Right(); return State::kRepaint;
      case State::kSelect: return Select();
      case State::kToggle:
        // On anything but a checkbox the space bar is ignored, without a repaint.
        return KindOf(*Current().statement) == EFI_IFR_CHECKBOX_OP ? Select() : Result<State>(State::kReadKey);
      case State::kIncrease: return Adjust(true);
      case State::kDecrease: return Adjust(false);
      case State::kHelpBack: return TurnHelpPage(-1);
      case State::kHelpOn: return TurnHelpPage(1);
      case State::kEscape: return AllowFormExit() ? ExitWith(DISPLAY_ACTION_FORM_EXIT) : StartAfresh();
      case State::kHotKey: return RunHotKey();
      case State::kExit: break;
    }
    return State::kExit;
  }

  // Needs a menu that isn't empty. StateFor drops the menu keys for an empty one, and Draw tests
  // for it before calling this.
  const DisplayMenuOption& Current() const { return menu_[view_.Highlight()]; }

  Result<void> Draw() {
    // Saved at each drawing and not on leaving, so the position is remembered whichever way the
    // run ends.
    gHighlightMenuInfo.SaveHighlightMenuInfo(form_, menu_, view_);
    const DisplayMenuOption* current = menu_.empty() ? nullptr : &Current();
    answer_.Highlighted = current != nullptr ? current->statement : nullptr;
    painter_.Paint();
    UpdateKeyHelp(form_, answer_.Highlighted, false);
    // The flag is cleared even on a modal form, where the help column is not drawn. It starts out
    // true, so the first drawing fills the column.
    if (std::exchange(is_help_stale_, false) && !layout_.is_modal) {
      TRY(help_.FormatHelpString(current, form_.HiiHandle));
      TRY(help_.Draw());
    }
    return {};
  }

  Result<State> Repaint() {
    TRY(Draw());
    for (size_t index = 0; index < menu_.size(); ++index) {
      // A mismatched question outside the view waits until it is scrolled in. One question is
      // corrected per run, since the correction ends it.
      if (menu_[index].is_mismatch && view_.IsInView(index)) return CorrectMismatch(*menu_[index].statement);
    }
    return State::kReadKey;
  }

  // After a pop-up, or whatever else may have spoilt the screen.
  State StartAfresh() {
    painter_.Invalidate();
    is_help_stale_ = true;
    return State::kRepaint;
  }

  // The browser hands an answer to the form's driver before it shows the form again, and the driver may raise a
  // pop-up of its own: it must stand on the page, with the page's keys, not on an editor or a dialog of ours.
  Result<State> ExitOverCleanPage() {
    StartAfresh();
    // Draw is called directly, as Repaint could turn to a mismatched question and replace the
    // answer that is about to be returned.
    TRY(Draw());
    return State::kExit;
  }

  Result<State> CorrectMismatch(DisplayStatement& question) {
    Acknowledge(gTexts[msg::kOptionMismatch]);
    // The question needn't be the one under the highlight, so the statement that Draw entered is
    // replaced by the one the new value belongs to.
    answer_.Highlighted = &question;
    answer_.NewValue = TRY(CorrectedValue(question));
    gHighlightMenuInfo.ExpectSameForm();
    return State::kExit;
  }

  Result<State> ReadKey() {
    EFI_INPUT_KEY key = {};
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    if (!EFI_ERROR(status)) return StateFor(key);
    if (status != EFI_NOT_READY) return State::kReadKey;

    // Waiting starts only when no key is pending. A key event merely says that there is one, so
    // control goes back to kReadKey to fetch it.
    const DisplayEvent event = TRY(WaitForDisplayEvent(form_));
    if (event == DisplayEvent::kKey) return State::kReadKey;
    if (event == DisplayEvent::kTimeOut) return ExitWith(DISPLAY_ACTION_FORM_EXIT);
    gHighlightMenuInfo.ExpectSameForm();
    return ExitWith(DISPLAY_ACTION_NONE);
  }

  State StateFor(EFI_INPUT_KEY key) {
    // A key that has a character is matched by it alone. Without this, a scan code sent along with
    // the character would spoil the exact comparison below.
    if (key.UnicodeChar != CHAR_NULL) key.ScanCode = SCAN_NULL;
    for (const auto& [bound, state] : kMenuKeys) {
      if (bound.ScanCode != key.ScanCode || bound.UnicodeChar != key.UnicodeChar) continue;
      // In an empty menu a bound key is swallowed here and isn't tried as a hot key.
      return menu_.empty() ? State::kReadKey : state;
    }
    // A modal form has neither Escape nor hot keys, so it can't be left by either.
    if (key.UnicodeChar != CHAR_NULL || layout_.is_modal) return State::kReadKey;
    if (key.ScanCode == SCAN_ESC) return State::kEscape;
    // Remembered for RunHotKey, which is reached only through kHotKey and so never finds a null
    // pointer.
    hot_key_ = FindHotKey(form_, key);
    return hot_key_ != nullptr ? State::kHotKey : State::kReadKey;
  }

  State Move(void (Viewport::*movement)()) {
    (view_.*movement)();
    SetStatusBar(StatusMark::kInputError, false);
    is_help_stale_ = true;
    return State::kRepaint;
  }

  Result<State> TurnHelpPage(INTN pages_on) {
    help_.TurnPage(pages_on);
    // Only the help column changes, so it is drawn here and the page isn't repainted.
    if (!layout_.is_modal) TRY(help_.Draw());
    return State::kReadKey;
  }

  EditRequest RequestForCurrent() const {
    // The highlighted option may begin above the visible page. The editor is then placed on the
    // first row.
    const INTN row = std::max(painter_.RowOf(view_.Highlight()), layout_.FirstRow());
    // The string passed on is still that of the blank answer, because whatever sets NewValue also
    // ends the run.
    return {form_,         *Current().statement,         layout_.area, layout_.OptionColumn(), row,
            view_.Field(), answer_.NewValue.Value.string};
  }

  Result<State> Select() {
    const UINT8 kind = KindOf(*Current().statement);
    if (Current().is_locked || kind == EFI_IFR_TEXT_OP) return State::kReadKey;
    // These need no editor. The browser gets the statement that Draw entered as highlighted, with
    // the value still blank.
    if (kind == EFI_IFR_ACTION_OP || kind == EFI_IFR_RESET_BUTTON_OP || kind == EFI_IFR_REF_OP) return State::kExit;
    UpdateKeyHelp(form_, Current().statement, true);
    const Result<EditorAnswer> value = ProcessStatementOption(RequestForCurrent());
    // An editor that fails and one that is left without an answer are treated alike: the page is
    // rebuilt and the form stays open.
    if (!value || !*value) return StartAfresh();
    answer_.NewValue = **value;
    // A checkbox changes without an editor. Otherwise the page shows the answer while the form's driver weighs it,
    // or the value that stands if the answer can't be laid out.
    if (kind == EFI_IFR_CHECKBOX_OP) return State::kExit;
    Ignore(ShowAnswer(menu_[view_.Highlight()], answer_.NewValue, form_, layout_));
    return ExitOverCleanPage();
  }

  State Adjust(bool is_upwards) {
    if (Current().is_locked || !IsAdjustable(*Current().statement)) return State::kReadKey;
    // A single step is already a complete answer, so each press of plus or minus ends the run.
    answer_.NewValue = StepNumericValue(RequestForCurrent(), is_upwards);
    return State::kExit;
  }

  Result<State> RunHotKey() {
    // The question comes before any change to the answer, so a refusal leaves nothing of the hot
    // key behind.
    if (!TRY(ConfirmHotKeyAction(hot_key_->Action))) return StartAfresh();
    if ((hot_key_->Action & DISPLAY_ACTION_DEFAULT) != 0) answer_.DefaultId = hot_key_->DefaultId;
    answer_.Action = hot_key_->Action;
    // The page has to be cleaned only for an action that asked something, since no dialog was
    // shown for the others.
    return HotKeyAsks(hot_key_->Action) ? ExitOverCleanPage() : State::kExit;
  }

  State ExitWith(UINT32 action) {
    answer_.Action = action;
    return State::kExit;
  }

  DisplayFormData& form_;
  const Layout& layout_;
  Menu& menu_;
  // Must stay above painter_, which is constructed with a reference to it.
  Viewport view_;
  Painter painter_;
  HelpColumn help_;
  bool is_help_stale_ = true;
  const DisplayHotKey* hot_key_ = nullptr;
  DisplayUserInput answer_ = {};
};

}  // namespace

Result<DisplayUserInput> RunFormDisplayLoop(DisplayFormData& form, const Area& statement_area,
                                            const DisplayUserInput& blank_answer) {
  const Layout layout(statement_area, IsModal(form));
  // Built before the screen is touched, so a failure here leaves the screen and the remembered
  // form set as they were.
  Menu menu = TRY(BuildMenuOptions(form, layout));
  gST->ConOut->EnableCursor(gST->ConOut, false);
  const FormSetIdentity form_set = {form.HiiHandle, form.FormSetGuid};
  // The exchange stores the new identity and compares the old one. Within the same form set the
  // area isn't cleared, and the new page is painted over the old.
  if (std::exchange(gPreviousForm, form_set) != form_set) ClearScreenLines(statement_area, kColourOfFieldText);

  // The result is kept without TRY, so that the console's colour is restored after a failed run
  // too.
  Result<DisplayUserInput> answer = DisplayLoop(form, layout, menu).Run(blank_answer);
  SetColour(kColourOfConsole);
  return answer;
}

}  // namespace formview
