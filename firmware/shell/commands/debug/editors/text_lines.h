// The lines of a text file. Each keeps the ending that it had, so a file that is read and written is the same file.
#pragma once

#include "lib/base/bytes.h"
#include "lib/services/file.h"
#include "shell/commands/debug/editors/gap_buffer.h"
#include "shell/commands/debug/editors/viewport.h"

namespace shell::debug1::editors {

enum class TextFileType { kAscii, kUcs2 };

// A line with none is written with that of the nearest line above, or else with CR LF; the last never has one.
enum class LineEnding : UINT8 { kNone, kLf, kCr, kCrLf, kLfCr };

// UCS-2 if the file begins with a byte-order mark.
TextFileType TypeOfText(ByteSpan file);

// Whatever can fail leaves the lines as they were. Texts that are passed in must not be views of these lines.
class TextLines {
 public:
  // Gives at least one line. EFI_LOAD_ERROR for UCS-2 that ends in half a character.
  static Result<TextLines> Parse(ByteSpan file);
  // ASCII keeps the low byte of each character.
  Result<void> Write(FileRef file, TextFileType type) const;

  size_t size() const { return lines_.size(); }
  // Without its ending. The view holds until the next change.
  TextView operator[](size_t row) const { return {characters_.data() + lines_[row].Start, lines_[row].Length}; }
  LineEnding Ending(size_t row) const { return lines_[row].Ending; }

  // Within one line.
  Result<void> Replace(Place place, size_t count, TextView text);
  // The ending stays with the upper line, in both.
  Result<void> Split(Place place);
  Result<void> JoinWithNext(size_t row);

  Result<void> Insert(size_t row, TextView text, LineEnding ending);
  void Erase(size_t row) { lines_.Erase(row, 1); }

 private:
  // A line is a slice of `characters_`, and moves to their end when it outgrows that. It is kept small, because there
  // may be as many lines as the file has bytes.
  struct TEXT_LINE {
    UINT32 Start = 0;
    UINT32 Length = 0;
    UINT32 Capacity = 0;
    LineEnding Ending = LineEnding::kNone;
  };

  static TEXT_LINE LineAt(TextView text, size_t start);
  Result<void> MakeRoom(TEXT_LINE& line, size_t length);
  void Copy(size_t to, const CHAR16* from, size_t count);

  Vector<CHAR16> characters_;
  GapBuffer<TEXT_LINE> lines_;
};

}  // namespace shell::debug1::editors
