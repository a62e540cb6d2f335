// Reads a text file line by line, whatever its encoding.
#pragma once

#include <optional>

#include "lib/services/file.h"

enum class TextEncoding {
  kDetect,  // UCS-2 if it begins with a byte-order mark, else ASCII
  kAscii,
  kUcs2,  // a leading byte-order mark is skipped
};

inline constexpr CHAR16 kByteOrderMark = 0xFEFF;

// Reads on from the file's position, a block at a time, and never seeks: any stream will do.
class LineReader {
 public:
  explicit LineReader(FileRef file, TextEncoding encoding = TextEncoding::kDetect) : file_(file), encoding_(encoding) {}

  // The next line, of any length, without its LF and the CRs before that; none at the end of the file. A NUL ends a
  // line's text. The view is terminated and holds until the next call.
  Result<std::optional<TextView>> Next();

  // Known from the first line on.
  bool IsAscii() const { return encoding_ == TextEncoding::kAscii; }

 private:
  Result<void> Start();
  // Whether `count` bytes are waiting; false when the file ends before that.
  Result<bool> Fill(size_t count);
  CHAR16 PeekWide() const;

  FileRef file_;
  TextEncoding encoding_;
  Bytes block_;
  size_t next_ = 0;  // the bytes from here to `end_` are waiting
  size_t end_ = 0;
  bool is_exhausted_ = false;
  String line_;
};
