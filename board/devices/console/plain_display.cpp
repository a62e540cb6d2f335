#include "board/devices/console/plain_display.h"

#include "board/core/descriptor.h"
#include "board/core/unicode.h"

namespace board {

void PlainDisplay::Clear(ScreenSize /*size*/, uint8_t /*colors*/) {
  if (line_started_) EndLine();
  next_ = {};
}

void PlainDisplay::Put(ScreenPosition position, Cell cell) {
  if (position != next_) JumpTo(position);
  AppendUtf8(pending_, cell.character);
  line_started_ = true;
  next_ = {position.column + 1, position.row};
}

void PlainDisplay::PutRun(ScreenPosition position, std::u16string_view characters, uint8_t /*colors*/) {
  if (characters.empty()) return;
  if (position != next_) JumpTo(position);
  for (const char16_t character : characters) AppendUtf8(pending_, character);
  line_started_ = true;
  next_ = {position.column + characters.size(), position.row};
}

void PlainDisplay::BreakLine(ScreenPosition cursor, bool wrapped) {
  if (!wrapped) EndLine();
  next_ = cursor;
}

void PlainDisplay::Flush() {
  WriteAll(output_, pending_);
  pending_.clear();
}

void PlainDisplay::EndLine() {
  pending_ += '\n';
  line_started_ = false;
}

void PlainDisplay::JumpTo(ScreenPosition position) {
  const bool along_the_row = position.row == next_.row && position.column > next_.column;
  if (!along_the_row && line_started_) EndLine();
  pending_.append(line_started_ ? position.column - next_.column : position.column, ' ');
}

}  // namespace board
