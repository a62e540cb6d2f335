// The text editor's menu: files, lines, searching and replacing.

#include "lib/base/text.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/editors/files.h"
#include "shell/commands/debug/editors/text_editor.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1::editors {
namespace {

constexpr size_t kLongestLineNumber = 6;
constexpr size_t kLongestSearchText = 40;

TextView WhyNotLoaded(TextView name, EFI_STATUS status) {
  switch (status) {
    case EFI_OUT_OF_RESOURCES: return u"";
    case EFI_LOAD_ERROR: return u"Read File Failed";
    case EFI_WRITE_PROTECTED:
    case EFI_ACCESS_DENIED:
    case EFI_NO_MEDIA:
    case EFI_MEDIA_CHANGED: return u"Access Denied";
    case EFI_DEVICE_ERROR:
    case EFI_VOLUME_CORRUPTED:
    case EFI_VOLUME_FULL: return u"Disk Error";
    default:
      return ShellLibIsDirectory(name) ? u"Directory Can Not Be Edited"
                                       : u"Invalid File Name or Current-working-directory";
  }
}

}  // namespace

constexpr EDITOR_MENU_ITEM TextEditor::kMenu[] = {
    {u'G', msg::kEditGoToLine, &TextEditor::TextCmdGoToLine},
    {u'S', msg::kEditSaveFile, &TextEditor::TextCmdSaveFile},
    {u'Q', msg::kEditorExit, &TextEditor::TextCmdExit},
    {u'F', msg::kEditSearch, &TextEditor::TextCmdSearch},
    {u'R', msg::kEditSearchReplace, &TextEditor::TextCmdSearchReplace},
    {u'K', msg::kEditCutLine, &TextEditor::TextCmdCutLine},
    {u'U', msg::kEditPasteLine, &TextEditor::TextCmdPasteLine},
    {u'O', msg::kEditorOpenFile, &TextEditor::TextCmdOpenFile},
    {u'T', msg::kEditFileType, &TextEditor::TextCmdFileType},
    {0, msg::kEditFileType, &TextEditor::TextCmdFileType},
};

TextEditor::TextEditor(const Invocation& call) : Editor(call, kMenu, {}, u"File modified. Save (Yes/No/Cancel) ? ") {}

Result<void> TextEditor::FileBufferLoad(String name, bool is_quiet) {
  const Result<WholeFile> file = LoadWholeFile(name);
  if (!file) return status_.Fail(file.Status(), WhyNotLoaded(name, file.Status()));
  Result<TextLines> lines = TextLines::Parse(file->contents);
  if (lines.Status() == EFI_LOAD_ERROR) return status_.Fail(EFI_LOAD_ERROR, u"File Format Wrong");

  lines_ = TRY(lines);
  name_ = std::move(name);
  is_read_only_ = file->is_read_only;
  if (file->exists) type_ = TypeOfText(file->contents);
  ResetView(screen_.Columns());
  const bool is_empty = lines_.size() == 1 && lines_[0].empty();
  if (!is_quiet) status_.SetMessage(u"%d Lines Read", is_empty ? 0 : lines_.size());
  return {};
}

void TextEditor::RestoreDocument() {
  if (Result<String> name = String::Copy(name_)) Ignore(FileBufferLoad(*std::move(name), true));
}

Result<void> TextEditor::FileBufferStore(TextView name) {
  TRY(SaveWholeFile(name, status_, [&](FileRef file) { return lines_.Write(file, type_); }));
  is_modified_ = is_read_only_ = false;
  status_.SetMessage(u"%d Lines Wrote", lines_.size());
  return {};
}

Result<Outcome> TextEditor::TextCmdSaveFile() {
  std::optional<String> name = TRY(AskForFileToSave(name_, is_read_only_, u"Access Denied - Read Only"));
  if (!name) return Outcome::kCalledOff;
  TRY(FileBufferStore(*name));
  name_ = *std::move(name);
  return Outcome::kDone;
}

Result<Outcome> TextEditor::TextCmdFileType() {
  if (RefusesChange()) return Outcome::kCalledOff;
  type_ = type_ == TextFileType::kUcs2 ? TextFileType::kAscii : TextFileType::kUcs2;
  is_modified_ = true;
  return Outcome::kDone;
}

Result<Outcome> TextEditor::TextCmdGoToLine() {
  const std::optional<String> answer = TRY(PromptBarRun(u"Go To Line: ", kLongestLineNumber));
  if (!answer) return Outcome::kCalledOff;
  if (answer->empty()) return Outcome::kDone;
  const size_t number = ShellLibTextToUintn(*answer).ValueOr(0);
  if (number == 0 || number > lines_.size()) return CallOff(u"No Such Line");
  view_.MoveTo({number - 1, 0});
  return Outcome::kDone;
}

Result<Outcome> TextEditor::TextCmdCutLine() {
  if (RefusesChange()) return Outcome::kCalledOff;
  const size_t row = view_.Cursor().row;
  const bool is_last = row + 1 == lines_.size();
  if (is_last && lines_[row].empty()) return CallOff(u"Nothing to Cut");
  CutLine line = {TRY(String::Copy(lines_[row])), lines_.Ending(row)};
  if (is_last) TRY(lines_.Insert(row + 1, {}, LineEnding::kNone));
  lines_.Erase(row);
  clipboard_ = std::move(line);
  view_.MoveTo({row, 0});
  is_modified_ = true;
  return Outcome::kDone;
}

Result<Outcome> TextEditor::TextCmdPasteLine() {
  if (!clipboard_) return CallOff(u"No Line to Paste");
  if (RefusesChange()) return Outcome::kCalledOff;
  TRY(lines_.Insert(view_.Cursor().row, clipboard_->text, clipboard_->ending));
  view_.MoveTo({view_.Cursor().row, 0});
  is_modified_ = true;
  return Outcome::kDone;
}

// An empty text calls the search off.
Result<std::optional<String>> TextEditor::AskForSearchText() {
  std::optional<String> text = TRY(PromptBarRun(u"Enter Search String: ", kLongestSearchText));
  if (!text || text->empty()) return std::nullopt;
  return text;
}

Result<Outcome> TextEditor::FileBufferFind(TextView text, size_t skip) {
  const Place cursor = view_.Cursor();
  for (Place from = {cursor.row, cursor.column + skip}; from.row < lines_.size(); from = {from.row + 1, 0}) {
    if (const std::optional<size_t> found = StrStr(Mid(lines_[from.row], from.column), text)) {
      view_.MoveTo({from.row, from.column + *found});
      return Outcome::kDone;
    }
  }
  return CallOff(u"Search String Not Found");
}

Result<Outcome> TextEditor::OfferNextMatch(TextView text, size_t skip) {
  const std::optional<CHAR16> choice = TRY(AskForChoice(u"Find Next (Yes/No) ?", u"YN"));
  if (choice != u'Y') return Outcome::kCalledOff;
  return FileBufferFind(text, skip);
}

// Both go on from match to match until they are called off.
Result<Outcome> TextEditor::TextCmdSearch() {
  const std::optional<String> text = TRY(AskForSearchText());
  if (!text) return Outcome::kCalledOff;
  Outcome found = TRY(FileBufferFind(*text, 0));
  while (found == Outcome::kDone) found = TRY(OfferNextMatch(*text, text->size()));
  return found;
}

Result<Outcome> TextEditor::TextCmdSearchReplace() {
  const std::optional<String> text = TRY(AskForSearchText());
  if (!text) return Outcome::kCalledOff;
  const std::optional<String> replacement = TRY(PromptBarRun(u"Replace With: ", kLongestSearchText));
  if (!replacement) return Outcome::kCalledOff;
  if (TRY(FileBufferFind(*text, 0)) == Outcome::kCalledOff) return Outcome::kCalledOff;
  while (true) {
    const std::optional<CHAR16> choice = TRY(AskForChoice(u"Replace (Yes/No/All/Cancel) ?", u"YNAC"));
    if (!choice) return Outcome::kCalledOff;
    if (*choice != u'N' && RefusesChange()) return Outcome::kCalledOff;
    if (*choice == u'A') return Done(FileBufferReplaceEverywhere(*text, *replacement));
    if (*choice == u'Y') {
      TRY(lines_.Replace(view_.Cursor(), text->size(), *replacement));
      is_modified_ = true;
    }
    const size_t skip = *choice == u'Y' ? replacement->size() : text->size();
    if (TRY(OfferNextMatch(*text, skip)) == Outcome::kCalledOff) return Outcome::kCalledOff;
  }
}

// Each line is changed once, however many matches it has.
Result<void> TextEditor::FileBufferReplaceEverywhere(TextView text, TextView replacement) {
  String changed;
  for (Place from = view_.Cursor(); from.row < lines_.size(); from = {from.row + 1, 0}) {
    const TextView line = Mid(lines_[from.row], from.column);
    size_t done = 0;
    changed.Clear();
    while (const std::optional<size_t> found = StrStr(Mid(line, done), text)) {
      TRY(changed.Append(Mid(line, done, *found)));
      TRY(changed.Append(replacement));
      done += *found + text.size();
    }
    if (done == 0) continue;
    TRY(lines_.Replace(from, done, changed));
    is_modified_ = true;
  }
  return {};
}

}  // namespace shell::debug1::editors
