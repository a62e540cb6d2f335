// The frame that both editors share: the key loop with its commands, the bars, the prompts, the pointer and the help.
#pragma once

#include "lib/shell/command.h"
#include "shell/commands/debug/editors/bars.h"
#include "shell/commands/debug/editors/pointer.h"

namespace shell::debug1::editors {

constexpr bool IsEnter(CHAR16 character) { return character == CHAR_CARRIAGE_RETURN || character == CHAR_LINEFEED; }
constexpr bool IsTypable(CHAR16 character) { return character >= u' ' && character <= u'\x7F'; }

class Editor;

// Row n of a menu answers the function key n + 1.
struct EDITOR_MENU_ITEM {
  template <typename Derived>
  constexpr EDITOR_MENU_ITEM(CHAR16 letter, EFI_STRING_ID name, Result<void> (Derived::*function)())
      : ControlLetter(letter), NameStringId(name), Function(static_cast<Result<void> (Editor::*)()>(function)) {}

  CHAR16 ControlLetter;  // a capital; a row with 0 has no control key, and no line in the help
  EFI_STRING_ID NameStringId;
  Result<void> (Editor::*Function)();
};

class Editor {
 public:
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Takes the screen over, which Finish gives back.
  Result<void> Start();
  // Until the user leaves, or memory runs out.
  Result<void> Run();
  void Finish() { screen_.Close(); }

  TextView LastMessage() const { return status_.Message(); }

 protected:
  // The failure of a command that was called off, by the user or with a message. The key loop passes over it.
  static constexpr EFI_STATUS kCalledOff = EFI_NOT_READY;
  // The document shows on the rows from this one to the last but one.
  static constexpr size_t kFirstBodyRow = 1;
  static constexpr size_t kLongestName = 100;

  // The columns of the screen in which the pointer moves; the last is cut to the screen.
  struct ColumnRange {
    size_t first = 0;
    size_t last = SIZE_MAX;
  };

  Editor(const Invocation& call, std::span<const EDITOR_MENU_ITEM> menu, ColumnRange pointer_columns)
      : call_(call), menu_(menu), pointer_columns_(pointer_columns) {}
  ~Editor() = default;

  // A character, or a key from Up to Page Down.
  virtual Result<void> HandleKey(EFI_INPUT_KEY key) = 0;
  // Puts the cursor at, or near, what a column of the screen shows of a row of the document, which need not exist.
  virtual void Click(size_t row, size_t screen_column, bool is_dragging) = 0;
  // Paints both bars, and the body, which is blank.
  virtual void Paint() = 0;
  virtual size_t CursorScreenColumn() const = 0;
  // Writes the document to where it came from.
  virtual Result<void> Store() = 0;

  // For a document that has just been loaded, and is `columns` wide.
  void ResetView(size_t columns);
  // The row, of `row_count`, to which Up, Down, Page Up or Page Down leads.
  size_t RowAfter(UINT16 scan_code, size_t row_count) const;
  Error UnknownCommand() { return status_.Fail(kCalledOff, u"Unknown Command"); }

  // Escape calls off each of these questions.
  Result<String> PromptBarRun(TextView prompt, size_t longest);
  // Asks until the answer is not empty.
  Result<String> AskForText(TextView prompt, size_t longest);
  // Asks until one of the capitals in `choices` is typed, in either case. 'C' calls off.
  Result<CHAR16> AskForChoice(TextView question, TextView choices);
  // Whether the answer to a question that offers Yes, No and Cancel is Yes.
  Result<bool> Confirm(TextView question) { return TRY(AskForChoice(question, u"YNC")) == u'Y'; }
  // A name that may be written: the current one, a free one, or one that the user has agreed to overwrite.
  Result<String> AskForFileToSave(const String& current, bool is_read_only, TextView other_is_read_only);
  // Succeeds once the document may be dropped.
  Result<void> OfferToSave(TextView question);

  Screen screen_;
  StatusBar status_;
  Viewport view_;
  Selection selection_;
  bool is_modified_ = false;
  bool is_exit_requested_ = false;

 private:
  bool PollPointer();
  Result<void> Dispatch(EFI_INPUT_KEY key);
  const EDITOR_MENU_ITEM* FindControlKey(CHAR16 character) const;
  Result<void> ShowHelp();
  void PaintAll();
  Place CursorOnScreen() const { return {kFirstBodyRow + view_.CursorInView().row, CursorScreenColumn()}; }

  const Invocation& call_;
  const std::span<const EDITOR_MENU_ITEM> menu_;
  const ColumnRange pointer_columns_;
  Pointer pointer_;
};

}  // namespace shell::debug1::editors
