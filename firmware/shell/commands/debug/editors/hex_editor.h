// The editor of bytes. Its document has rows of sixteen; the last row is never full, and the place behind its last
// byte is where typing appends.
#pragma once

#include "shell/commands/debug/editors/editor.h"
#include "shell/commands/debug/editors/gap_buffer.h"
#include "shell/commands/debug/editors/hex_source.h"

namespace shell::debug1::editors {

class HexEditor final : public Editor {
 public:
  explicit HexEditor(const Invocation& call);

  // A failure keeps the bytes that were being edited, and has been reported. Reading the same source again keeps the
  // selection and the message.
  Result<void> Load(HexSource source, bool is_reread = false);

 private:
  enum class Digit { kHigh, kLow };

  static constexpr size_t kBytesPerRow = 16;
  static constexpr TextView kLengthWarning = u"Disk/Mem Buffer Length should not be changed";

  static constexpr size_t OffsetOf(Place place) { return place.row * kBytesPerRow + place.column; }

  // A row shows its offset, two groups of bytes with a wider gap between them, and the bytes as characters.
  static constexpr size_t kFirstDigitColumn = 9;
  static constexpr size_t kColumnsPerByte = 3;
  static constexpr size_t kBytesPerGroup = 8;
  static constexpr size_t kFirstCharacterColumn = 59;
  static constexpr size_t ScreenColumnOf(size_t column, Digit digit) {
    return kFirstDigitColumn + column * kColumnsPerByte + column / kBytesPerGroup + (digit == Digit::kLow ? 1 : 0);
  }

  // hex_editor.cpp: showing and changing the bytes.
  Result<Outcome> HandleKey(EFI_INPUT_KEY key) override;
  void Click(size_t row, size_t screen_column, bool is_dragging) override;
  void Paint() override;
  size_t CursorScreenColumn() const override { return ScreenColumnOf(view_.Cursor().column, digit_); }

  void BufferImagePrintLine(size_t row, size_t screen_row);
  size_t RowCount() const { return bytes_.size() / kBytesPerRow + 1; }
  size_t CursorOffset() const { return OffsetOf(view_.Cursor()); }
  // No further than the end.
  void BufferImageMoveCursor(size_t offset, Digit digit = Digit::kHigh);

  Result<Outcome> BufferImageCharInput(CHAR16 character);
  Result<void> BufferImageTypeHexDigit(UINT8 value);
  // In both, the cursor stays with its byte.
  Result<void> BufferImageInsertBytes(ByteSpan bytes);
  void BufferImageDeleteBytes(size_t offset, size_t count);
  bool HasWrongLength() const { return source_.kind != HexFileBuffer && bytes_.size() != source_.size; }
  void NoteNewLength();

  // hex_commands.cpp: the menu.
  Result<Outcome> HexEditorGoToOffset();
  Result<Outcome> HexEditorSaveBuffer();
  Result<Outcome> HexEditorExit() { return Exit(); }
  Result<Outcome> HexEditorSelectStart();
  Result<Outcome> HexEditorSelectEnd();
  Result<Outcome> HexEditorCut();
  Result<Outcome> HexEditorPaste();
  Result<Outcome> HexEditorOpenFile() { return OpenFile(); }
  Result<Outcome> HexEditorOpenDisk();
  Result<Outcome> HexEditorOpenMemory();

  Result<Outcome> Store() override;
  Result<void> FileImageSave(TextView name);
  Result<Outcome> SaveToChosenFile();
  Result<void> LoadFile(String name) override { return Load({.kind = HexFileBuffer, .name = std::move(name)}); }
  void RestoreDocument() override;
  // Asks until the answer is a hexadecimal number of at least `least`.
  Result<std::optional<UINT64>> AskForNumber(TextView prompt, size_t longest, UINT64 least);

  static const EDITOR_MENU_ITEM kMenu[];

  HexSource source_;
  GapBuffer<UINT8> bytes_;
  Digit digit_ = Digit::kHigh;
  bool has_warned_of_length_ = false;
  Bytes clipboard_;
};

}  // namespace shell::debug1::editors
