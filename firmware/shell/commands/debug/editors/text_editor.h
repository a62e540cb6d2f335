// The editor of ASCII and UCS-2 files.
#pragma once

#include "shell/commands/debug/editors/editor.h"
#include "shell/commands/debug/editors/text_lines.h"

namespace shell::debug1::editors {

class TextEditor final : public Editor {
 public:
  explicit TextEditor(const Invocation& call);

  // A failure keeps the text that was being edited, and has been reported unless memory ran out. A quiet load does
  // not tell how many lines it read.
  Result<void> FileBufferLoad(String name, bool is_quiet = false);

 private:
  struct CutLine {
    String text;
    LineEnding ending;
  };

  // text_editor.cpp: showing and changing the text.
  Result<Outcome> HandleKey(EFI_INPUT_KEY key) override;
  void Click(size_t row, size_t screen_column, bool is_dragging) override;
  void Paint() override;
  size_t CursorScreenColumn() const override { return view_.CursorInView().column; }

  void FileBufferDrawLine(size_t row, size_t screen_row);
  Place EndOfLine(size_t row) const { return {row, lines_[row].size()}; }
  // At either end of the text, the place itself.
  Place Before(Place place) const;
  Place After(Place place) const;

  // Calls a change of a read-only file off, with a message.
  bool RefusesChange();
  Result<Outcome> FileBufferCharKey(CHAR16 character);
  void FileBufferTypeChar(CHAR16 character);
  Result<void> FileBufferBackspace();
  Result<void> FileBufferDelete(Place place);
  Result<void> FileBufferSplitLine();

  // text_commands.cpp: the menu.
  Result<Outcome> TextCmdGoToLine();
  Result<Outcome> TextCmdSaveFile();
  Result<Outcome> TextCmdExit() { return Exit(); }
  Result<Outcome> TextCmdSearch();
  Result<Outcome> TextCmdSearchReplace();
  Result<Outcome> TextCmdCutLine();
  Result<Outcome> TextCmdPasteLine();
  Result<Outcome> TextCmdOpenFile() { return OpenFile(); }
  Result<Outcome> TextCmdFileType();

  Result<Outcome> Store() override { return Done(FileBufferStore(name_)); }
  Result<void> FileBufferStore(TextView name);
  Result<void> LoadFile(String name) override { return FileBufferLoad(std::move(name)); }
  void RestoreDocument() override;
  Result<std::optional<String>> AskForSearchText();
  // Goes to the first match that is at least `skip` characters behind the cursor, or else calls the command off.
  Result<Outcome> FileBufferFind(TextView text, size_t skip);
  Result<Outcome> OfferNextMatch(TextView text, size_t skip);
  Result<void> FileBufferReplaceEverywhere(TextView text, TextView replacement);

  static const EDITOR_MENU_ITEM kMenu[];

  String name_;
  TextLines lines_;
  TextFileType type_ = TextFileType::kUcs2;
  bool is_read_only_ = false;
  bool is_inserting_ = true;
  std::optional<CutLine> clipboard_;
};

}  // namespace shell::debug1::editors
