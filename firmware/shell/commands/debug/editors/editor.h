// The frame that both editors share: the key loop with its commands, the bars, the prompts, the pointer and the help.
#pragma once

#include "lib/shell/command.h"
#include "shell/commands/debug/editors/bars.h"
#include "shell/commands/debug/editors/pointer.h"

namespace shell::debug1::editors {

constexpr bool IsEnter(CHAR16 character) { return character == CHAR_CARRIAGE_RETURN || character == CHAR_LINEFEED; }
constexpr bool IsTypable(CHAR16 character) { return character >= u' ' && character <= u'\x7F'; }

class Editor;

// What a command or a key comes to when it doesn't fail: carried out, or called off, by the user or with a message on
// the status bar. The key loop passes over one that was called off, where a failure shows as a disk error unless the
// command said more.
enum class Outcome : bool { kDone, kCalledOff };

// A step that may fail, but that nothing calls off.
inline Result<Outcome> Done(Result<void> step) {
  TRY(step);
  return Outcome::kDone;
}

// Row n of a menu answers the function key n + 1.
struct EDITOR_MENU_ITEM {
  template <typename Derived>
  constexpr EDITOR_MENU_ITEM(CHAR16 letter, EFI_STRING_ID name, Result<Outcome> (Derived::*function)())
      : ControlLetter(letter), NameStringId(name), Function(static_cast<Result<Outcome> (Editor::*)()>(function)) {}

  CHAR16 ControlLetter;  // a capital; a row with 0 has no control key, and no line in the help
  EFI_STRING_ID NameStringId;
  Result<Outcome> (Editor::*Function)();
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
  // The document shows on the rows from this one to the last but one.
  static constexpr size_t kFirstBodyRow = 1;
  static constexpr size_t kLongestName = 100;

  // The columns of the screen in which the pointer moves; the last is cut to the screen.
  struct ColumnRange {
    size_t first = 0;
    size_t last = SIZE_MAX;
  };

  // `save_question` asks whether a changed document is to be saved before it is dropped.
  Editor(const Invocation& call, std::span<const EDITOR_MENU_ITEM> menu, ColumnRange pointer_columns,
         TextView save_question)
      : call_(call), menu_(menu), pointer_columns_(pointer_columns), save_question_(save_question) {}
  ~Editor() = default;

  // A character, or a key from Up to Page Down.
  virtual Result<Outcome> HandleKey(EFI_INPUT_KEY key) = 0;
  // Puts the cursor at, or near, what a column of the screen shows of a row of the document, which need not exist.
  virtual void Click(size_t row, size_t screen_column, bool is_dragging) = 0;
  // Paints both bars, and the body, which is blank.
  virtual void Paint() = 0;
  virtual size_t CursorScreenColumn() const = 0;
  // Writes the document to where it came from.
  virtual Result<Outcome> Store() = 0;
  // Makes the named file the document.
  virtual Result<void> LoadFile(String name) = 0;
  // After an open that failed, takes the document back as its source holds it, keeping the failure's message.
  virtual void RestoreDocument() = 0;

  // The commands that both editors have. Exit ends the editor once the document may be dropped. OpenFile asks for
  // a file to edit in the document's place, and keeps the document where the name is refused or the file can't be
  // loaded.
  Result<Outcome> Exit();
  Result<Outcome> OpenFile();

  // For a document that has just been loaded, and is `columns` wide.
  void ResetView(size_t columns);
  // The row, of `row_count`, to which Up, Down, Page Up or Page Down leads.
  size_t RowAfter(UINT16 scan_code, size_t row_count) const;
  Outcome CallOff(TextView message) {
    status_.SetMessage(message);
    return Outcome::kCalledOff;
  }
  Outcome UnknownCommand() { return CallOff(u"Unknown Command"); }

  // Escape calls off each of these questions, which then answer nothing.
  Result<std::optional<String>> PromptBarRun(TextView prompt, size_t longest);
  // Asks until the answer is not empty.
  Result<std::optional<String>> AskForText(TextView prompt, size_t longest);
  // Asks until one of the capitals in `choices` is typed, in either case. 'C' calls off.
  Result<std::optional<CHAR16>> AskForChoice(TextView question, TextView choices);
  // Whether the answer to a question that offers Yes, No and Cancel is Yes.
  Result<std::optional<bool>> Confirm(TextView question);
  // A name that may be written: the current one, a free one, or one that the user has agreed to overwrite. A name
  // that may not be called the question off, with a message.
  Result<std::optional<String>> AskForFileToSave(const String& current, bool is_read_only, TextView other_is_read_only);
  // Done once the document may be dropped.
  Result<Outcome> OfferToSave();

  Screen screen_;
  StatusBar status_;
  Viewport view_;
  Selection selection_;
  bool is_modified_ = false;
  bool is_exit_requested_ = false;

 private:
  bool PollPointer();
  Result<Outcome> Dispatch(EFI_INPUT_KEY key);
  const EDITOR_MENU_ITEM* FindControlKey(CHAR16 character) const;
  Result<void> ShowHelp();
  void PaintAll();
  Place CursorOnScreen() const { return {kFirstBodyRow + view_.CursorInView().row, CursorScreenColumn()}; }

  const Invocation& call_;
  const std::span<const EDITOR_MENU_ITEM> menu_;
  const ColumnRange pointer_columns_;
  const TextView save_question_;
  Pointer pointer_;
};

}  // namespace shell::debug1::editors
