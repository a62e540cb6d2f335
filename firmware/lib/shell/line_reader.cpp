#include "lib/shell/line_reader.h"

#include "lib/base/text.h"

namespace {

constexpr size_t kBlockSize = 4096;

}  // namespace

Result<std::optional<TextView>> LineReader::Next() {
  if (block_.empty()) TRY(Start());
  const size_t width = IsAscii() ? sizeof(CHAR8) : sizeof(CHAR16);
  if (!TRY(Fill(width))) return std::nullopt;

  line_.Clear();
  while (TRY(Fill(width))) {
    const CHAR16 character = IsAscii() ? CHAR16{block_[next_]} : PeekWide();
    next_ += width;
    if (character == u'\n') break;
    TRY(line_.Append(character));
  }
  TextView text = SplitOnce(line_, 0).before;
  while (text.ends_with(u'\r')) text.remove_suffix(1);
  line_.Truncate(text.size());
  return line_.View();
}

Result<void> LineReader::Start() {
  TRY(block_.Resize(kBlockSize));
  if (IsAscii()) return {};
  if (TRY(Fill(sizeof(CHAR16))) && PeekWide() == kByteOrderMark) {
    next_ += sizeof(CHAR16);
    encoding_ = TextEncoding::kUcs2;
  }
  if (encoding_ == TextEncoding::kDetect) encoding_ = TextEncoding::kAscii;
  return {};
}

Result<bool> LineReader::Fill(size_t count) {
  while (end_ - next_ < count && !is_exhausted_) {
    // At most the first half of a character is left over.
    end_ -= next_;
    if (end_ != 0) block_[0] = block_[next_];
    next_ = 0;
    const size_t read = TRY(file_.Read(block_.Span().subspan(end_)));
    end_ += read;
    is_exhausted_ = read == 0;
  }
  return end_ - next_ >= count;
}

CHAR16 LineReader::PeekWide() const { return *ReadAt<CHAR16>(block_, next_); }
