#include "shell/commands/debug/editors/editor.h"

#include "lib/hii/strings.h"
#include "lib/services/collation.h"
#include "lib/services/event.h"
#include "shell/commands/debug/editors/files.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1::editors {
namespace {

constexpr size_t kBarCount = 2;

constexpr CHAR16 ControlCharacter(CHAR16 capital) { return capital - u'A' + 1; }

std::optional<EFI_INPUT_KEY> PollKey() {
  EFI_INPUT_KEY key = {};
  if (gST->ConIn->ReadKeyStroke(gST->ConIn, &key) != EFI_SUCCESS) return std::nullopt;
  return key;
}

EFI_INPUT_KEY AwaitKey() {
  while (true) {
    Ignore(WaitForAny({gST->ConIn->WaitForKey}));
    if (const std::optional<EFI_INPUT_KEY> key = PollKey()) return *key;
  }
}

ShortText SavePrompt(TextView name) {
  constexpr size_t kLongestPrompt = 50;
  constexpr TextView kCutEnd = u"...]";
  const ShortText prompt(u"File to Save: [%s]", name);
  const TextView text = prompt;
  if (text.size() < kLongestPrompt) return prompt;
  return ShortText(u"%s%s", Left(text, kLongestPrompt - kCutEnd.size()), kCutEnd);
}

}  // namespace

Result<void> Editor::Start() {
  TRY(screen_.TakeOver());
  const size_t last_column = screen_.Columns() - 1;
  pointer_.Start(screen_, {kFirstBodyRow, std::min(pointer_columns_.first, last_column)},
                 {screen_.Rows() - kBarCount, std::min(pointer_columns_.last, last_column)});
  return {};
}

Result<void> Editor::Run() {
  constexpr Interval kPollStep = Microseconds(50);
  bool is_stale = true;
  while (!is_exit_requested_) {
    if (is_stale) {
      PaintAll();
      screen_.Show(CursorOnScreen());
    }
    Stall(kPollStep);
    is_stale = PollPointer();
    const std::optional<EFI_INPUT_KEY> key = PollKey();
    if (!key) continue;

    is_stale = true;
    status_.SetMessage(u"");
    const Result<Outcome> handled = Dispatch(*key);
    if (handled.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
    if (!handled && status_.Message().empty()) status_.SetMessage(u"Disk Error. Try Again");
  }
  return {};
}

bool Editor::PollPointer() {
  const std::optional<PointerEvent> event = pointer_.Poll();
  if (!event) return false;
  if (event->is_down) {
    const Place cell = pointer_.Cell();
    Click(view_.TopLeft().row + cell.row - kFirstBodyRow, cell.column, event->was_down);
    pointer_.MoveTo(CursorOnScreen());
  }
  selection_.Follow(*event, view_.Cursor());
  return true;
}

// What goes wrong under a control key shows only by the command's own message.
Result<Outcome> Editor::Dispatch(EFI_INPUT_KEY key) {
  if (key.UnicodeChar == ControlCharacter(u'E')) {
    Ignore(ShowHelp());
    return Outcome::kDone;
  }
  if (const EDITOR_MENU_ITEM* item = FindControlKey(key.UnicodeChar)) {
    Ignore((this->*item->Function)());
    return Outcome::kDone;
  }
  if (key.ScanCode < SCAN_F1) return HandleKey(key);
  const size_t row = key.ScanCode - SCAN_F1;
  return row < menu_.size() ? (this->*menu_[row].Function)() : UnknownCommand();
}

const EDITOR_MENU_ITEM* Editor::FindControlKey(CHAR16 character) const {
  for (const EDITOR_MENU_ITEM& item : menu_) {
    if (item.ControlLetter != 0 && ControlCharacter(item.ControlLetter) == character) return &item;
  }
  return nullptr;
}

void Editor::PaintAll() {
  for (size_t row = 0; row < view_.Rows(); ++row) screen_.BlankRow(kFirstBodyRow + row);
  Paint();
  if (pointer_.IsPresent()) screen_.Invert(pointer_.Cell());
}

Result<void> Editor::ShowHelp() {
  constexpr size_t kPageRows = 23;
  const EFI_HII_HANDLE strings = call_.Text(0).handle;
  const String rule = TRY(HiiStringGet(strings, msg::kEditorHelpRule));
  const String item_format = TRY(HiiStringGet(strings, msg::kEditorHelpItem));
  String page = TRY(Format(TRY(HiiStringGet(strings, msg::kEditorHelpHead)), rule));
  for (size_t row = 0; row < menu_.size(); ++row) {
    if (menu_[row].ControlLetter == 0) continue;
    const String name = TRY(HiiStringGet(strings, menu_[row].NameStringId));
    TRY(StrAppendFormat(page, item_format, menu_[row].ControlLetter, row + 1, name));
  }
  TRY(page.Append(TRY(HiiStringGet(strings, msg::kEditorHelpFoot))));

  for (size_t row = 0; row < view_.Rows(); ++row) screen_.BlankRow(kFirstBodyRow + row, Colour::kEmphasis);
  size_t row = kFirstBodyRow;
  for (const TextView line : Split(page, CHAR_LINEFEED)) screen_.Put({row++, 0}, SplitOnce(line, u'\r').before);
  screen_.Put({std::min(kPageRows, view_.Rows()), 0}, rule);
  screen_.Show(CursorOnScreen());
  while (AwaitKey().UnicodeChar != ControlCharacter(u'W')) continue;
  return {};
}

void Editor::ResetView(size_t columns) {
  view_ = Viewport(screen_.Rows() - kBarCount, columns);
  pointer_.MoveTo({});
  selection_.Clear();
  is_modified_ = false;
}

size_t Editor::RowAfter(UINT16 scan_code, size_t row_count) const {
  const size_t row = view_.Cursor().row;
  const size_t step = scan_code == SCAN_UP || scan_code == SCAN_DOWN ? 1 : view_.Rows();
  if (scan_code == SCAN_UP || scan_code == SCAN_PAGE_UP) return row - std::min(step, row);
  return std::min(row + step, row_count - 1);
}

Result<std::optional<String>> Editor::PromptBarRun(TextView prompt, size_t longest) {
  String answer;
  TRY(answer.Reserve(longest));
  PaintAll();
  while (true) {
    screen_.Show(PromptBarDraw(screen_, prompt, answer));
    const EFI_INPUT_KEY key = AwaitKey();
    if (key.ScanCode == SCAN_ESC) return std::nullopt;
    const CHAR16 character = key.UnicodeChar;
    if (IsEnter(character)) return answer;
    if (character == CHAR_BACKSPACE && !answer.empty()) answer.Truncate(answer.size() - 1);
    if (IsTypable(character) && answer.size() < longest) TRY(answer.Append(character));
  }
}

Result<std::optional<String>> Editor::AskForText(TextView prompt, size_t longest) {
  while (true) {
    std::optional<String> answer = TRY(PromptBarRun(prompt, longest));
    if (!answer || !answer->empty()) return answer;
  }
}

// The cursor stays in the document, where it shows what the question is about.
Result<std::optional<CHAR16>> Editor::AskForChoice(TextView question, TextView choices) {
  PaintAll();
  PromptBarDraw(screen_, question, {});
  screen_.Show(CursorOnScreen());
  while (true) {
    const EFI_INPUT_KEY key = AwaitKey();
    if (key.ScanCode == SCAN_ESC) return std::nullopt;
    const CHAR16 choice = CharUpcase(key.UnicodeChar);
    if (!choices.contains(choice)) continue;
    if (choice == u'C') return std::nullopt;
    return choice;
  }
}

Result<std::optional<bool>> Editor::Confirm(TextView question) {
  const std::optional<CHAR16> choice = TRY(AskForChoice(question, u"YNC"));
  if (!choice) return std::nullopt;
  return *choice == u'Y';
}

Result<std::optional<String>> Editor::AskForFileToSave(const String& current, bool is_read_only,
                                                       TextView other_is_read_only) {
  const auto refuse = [this](TextView message) {
    CallOff(message);
    return std::nullopt;
  };
  std::optional<String> name = TRY(PromptBarRun(SavePrompt(current), kLongestName));
  if (!name) return std::nullopt;
  if (name->empty()) TRY(name->Assign(current));
  if (!EditFileNameAllowed(*name)) return refuse(u"Invalid File Name");
  if (CompareStringsNoCase(*name, current) == 0) {
    if (is_read_only) return refuse(u"Access Denied");
    return name;
  }

  const Result<ShellFile> other = ShellLibOpenFileByName(*name);
  if (other.Status() == EFI_NOT_FOUND) return name;
  if (!other) return refuse(u"Open Failed");
  const Result<FileInfo> info = other->Info();
  if (!info) return refuse(u"Access Denied");
  if (info->IsReadOnly()) return refuse(other_is_read_only);
  if (TRY(Confirm(u"File exists. Overwrite (Yes/No/Cancel) ? ")) != true) return std::nullopt;
  return name;
}

Result<Outcome> Editor::OfferToSave() {
  if (!is_modified_) return Outcome::kDone;
  const std::optional<bool> is_yes = TRY(Confirm(save_question_));
  if (!is_yes) return Outcome::kCalledOff;
  if (!*is_yes) return Outcome::kDone;
  return Store();
}

Result<Outcome> Editor::Exit() {
  if (TRY(OfferToSave()) == Outcome::kCalledOff) return Outcome::kCalledOff;
  is_exit_requested_ = true;
  return Outcome::kDone;
}

// A file too large for memory is no reason to end the editor: any failure to load it is a load error.
Result<Outcome> Editor::OpenFile() {
  if (TRY(OfferToSave()) == Outcome::kCalledOff) return Outcome::kCalledOff;
  std::optional<String> name = TRY(AskForText(u"File Name to Open: ", kLongestName));
  if (!name) return Outcome::kCalledOff;
  if (!EditFileNameAllowed(*name)) {
    RestoreDocument();
    return CallOff(u"Invalid File Name");
  }
  if (LoadFile(*std::move(name))) return Outcome::kDone;
  RestoreDocument();
  return Error(EFI_LOAD_ERROR);
}

}  // namespace shell::debug1::editors
