// The hex editor's menu: sources, the selection and the clipboard.

#include "lib/shell/numbers.h"
#include "shell/commands/debug/editors/files.h"
#include "shell/commands/debug/editors/hex_editor.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1::editors {
namespace {

constexpr size_t kDigitsOf32Bits = 8;
constexpr size_t kDigitsOf64Bits = 16;

// What could not be saved, even for lack of memory, is no reason to end the editor.
Result<void> Survive(Result<void> outcome) { return outcome ? EFI_SUCCESS : EFI_LOAD_ERROR; }

}  // namespace

constexpr EDITOR_MENU_ITEM HexEditor::kMenu[] = {
    {u'G', msg::kHexGoToOffset, &HexEditor::HexEditorGoToOffset},
    {u'S', msg::kHexSaveBuffer, &HexEditor::HexEditorSaveBuffer},
    {u'Q', msg::kEditorExit, &HexEditor::HexEditorExit},
    {u'T', msg::kHexSelectStart, &HexEditor::HexEditorSelectStart},
    {u'D', msg::kHexSelectEnd, &HexEditor::HexEditorSelectEnd},
    {u'X', msg::kHexCut, &HexEditor::HexEditorCut},
    {u'V', msg::kHexPaste, &HexEditor::HexEditorPaste},
    {u'O', msg::kEditorOpenFile, &HexEditor::HexEditorOpenFile},
    {u'I', msg::kHexOpenDisk, &HexEditor::HexEditorOpenDisk},
    {u'M', msg::kHexOpenMemory, &HexEditor::HexEditorOpenMemory},
};

HexEditor::HexEditor(const Invocation& call)
    : Editor(call, kMenu, {.first = kFirstDigitColumn, .last = ScreenColumnOf(kBytesPerRow - 1, Digit::kLow)},
             u"Buffer modified. Save (Yes/No/Cancel) ? ") {}

Result<void> HexEditor::Load(HexSource source, bool is_reread) {
  bytes_ = GapBuffer(TRY(BufferImageRead(source, status_)));
  source_ = std::move(source);
  const Selection selection = selection_;
  ResetView(kBytesPerRow);
  digit_ = Digit::kHigh;
  has_warned_of_length_ = false;
  if (is_reread) {
    selection_ = selection;
  } else {
    status_.SetMessage(u"%d Lines Read", RowCount());
  }
  return {};
}

void HexEditor::RestoreDocument() {
  Result<String> name = String::Copy(source_.name);
  if (!name) return;
  Ignore(Load({.kind = source_.kind, .name = *std::move(name), .start = source_.start, .count = source_.count}, true));
}

Result<Outcome> HexEditor::Store() {
  if (source_.kind == HexFileBuffer) return Done(FileImageSave(source_.name));
  if (HasWrongLength()) return CallOff(kLengthWarning);
  const auto save = source_.kind == HexDiskBuffer ? DiskImageSave : MemImageSave;
  TRY(Survive(save(source_, bytes_.Range(0, bytes_.size()))));
  is_modified_ = false;
  return Outcome::kDone;
}

Result<void> HexEditor::FileImageSave(TextView name) {
  TRY(SaveWholeFile(name, status_, [&](FileRef file) {
    return bytes_.size() == 0 ? Result<void>() : file.Write(bytes_.Range(0, bytes_.size()));
  }));
  is_modified_ = source_.is_read_only = false;
  status_.SetMessage(u"%d Lines Wrote", RowCount());
  return {};
}

Result<Outcome> HexEditor::SaveToChosenFile() {
  std::optional<String> name = TRY(AskForFileToSave(source_.name, source_.is_read_only, u"Access Denied"));
  if (!name) return Outcome::kCalledOff;
  if (!is_modified_ && *name == source_.name.View() && ShellLibIsFile(*name)) return Outcome::kDone;
  TRY(FileImageSave(*name));
  source_.name = *std::move(name);
  return Outcome::kDone;
}

Result<Outcome> HexEditor::HexEditorSaveBuffer() {
  if (source_.kind == HexFileBuffer) return SaveToChosenFile();
  if (!is_modified_) return Outcome::kDone;
  const std::optional<bool> is_yes = TRY(Confirm(u"Dangerous to save disk/mem buffer. Save (Yes/No/Cancel) ? "));
  if (!is_yes) return Outcome::kCalledOff;
  if (!*is_yes) return Outcome::kDone;
  Result<Outcome> stored = Store();
  if (!stored) status_.SetMessage(u"BufferSave: Problems Writing");
  return stored;
}

Result<Outcome> HexEditor::HexEditorGoToOffset() {
  const std::optional<String> answer = TRY(AskForText(u"Go To Offset: ", kDigitsOf32Bits));
  if (!answer) return Outcome::kCalledOff;
  const Result<UINT64> offset = ShellLibTextToUint64(*answer, true);
  if (!offset || *offset >= bytes_.size()) return CallOff(u"Invalid Offset");
  BufferImageMoveCursor(*offset);
  return Outcome::kDone;
}

Result<Outcome> HexEditor::HexEditorSelectStart() {
  if (CursorOffset() < bytes_.size() && selection_.SetStart(view_.Cursor())) return Outcome::kDone;
  return CallOff(u"Invalid Block Start");
}

Result<Outcome> HexEditor::HexEditorSelectEnd() {
  if (CursorOffset() < bytes_.size() && selection_.SetEnd(view_.Cursor())) return Outcome::kDone;
  return CallOff(u"Invalid Block End");
}

// Since the selection was made, deletions may have left some or all of it beyond the end.
Result<Outcome> HexEditor::HexEditorCut() {
  const std::optional<Place> start = selection_.Start();
  const std::optional<Place> end = selection_.End();
  if (!start || !end || OffsetOf(*start) >= bytes_.size()) return CallOff(u"No Block is Selected");
  const size_t offset = OffsetOf(*start);
  const size_t count = std::min(OffsetOf(*end) + 1, bytes_.size()) - offset;
  clipboard_ = TRY(Bytes::Copy(bytes_.Range(offset, count)));
  BufferImageDeleteBytes(offset, count);
  selection_.Clear();
  return Outcome::kDone;
}

Result<Outcome> HexEditor::HexEditorPaste() {
  if (clipboard_.empty()) return CallOff(u"Nothing to Paste");
  return Done(BufferImageInsertBytes(clipboard_));
}

Result<std::optional<UINT64>> HexEditor::AskForNumber(TextView prompt, size_t longest, UINT64 least) {
  while (true) {
    const std::optional<String> answer = TRY(AskForText(prompt, longest));
    if (!answer) return std::nullopt;
    const Result<UINT64> number = ShellLibTextToUint64(*answer, true);
    if (number && *number >= least) return *number;
  }
}

// Escape leaves the bytes as they are, since it calls off what the user asked for.
Result<Outcome> HexEditor::HexEditorOpenDisk() {
  if (TRY(OfferToSave()) == Outcome::kCalledOff) return Outcome::kCalledOff;
  std::optional<String> name = TRY(AskForText(u"Block Device to Open: ", kLongestName));
  if (!name) return Outcome::kCalledOff;
  const std::optional<UINT64> first = TRY(AskForNumber(u"First Block No.: ", kDigitsOf64Bits, 0));
  if (!first) return Outcome::kCalledOff;
  const std::optional<UINT64> count = TRY(AskForNumber(u"Number of Blocks: ", kDigitsOf32Bits, 1));
  if (!count) return Outcome::kCalledOff;
  if (Load({.kind = HexDiskBuffer, .name = *std::move(name), .start = *first, .count = *count})) return Outcome::kDone;
  RestoreDocument();
  return Error(EFI_NOT_FOUND);
}

Result<Outcome> HexEditor::HexEditorOpenMemory() {
  if (TRY(OfferToSave()) == Outcome::kCalledOff) return Outcome::kCalledOff;
  const std::optional<UINT64> address = TRY(AskForNumber(u"Starting Offset: ", kDigitsOf32Bits, 0));
  if (!address) return Outcome::kCalledOff;
  const std::optional<UINT64> size = TRY(AskForNumber(u"Buffer Size: ", kDigitsOf32Bits, 1));
  if (!size) return Outcome::kCalledOff;
  if (*address + *size - 1 > UINT32_MAX) return CallOff(u"Invalid parameter");
  if (Load({.kind = HexMemoryBuffer, .start = *address, .count = *size})) return Outcome::kDone;
  status_.SetMessage(u"Read Device Error!");
  RestoreDocument();
  return Error(EFI_NOT_FOUND);
}

}  // namespace shell::debug1::editors
