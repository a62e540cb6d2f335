#include "shell/commands/debug/editors/text_lines.h"

#include "lib/base/text.h"
#include "lib/shell/line_reader.h"

namespace shell::debug1::editors {
namespace {

constexpr size_t kMostCharacters = UINT32_MAX;

// By LineEnding.
constexpr TextView kEndings[] = {u"", u"\n", u"\r", u"\r\n", u"\n\r"};

constexpr TextView TextOf(LineEnding ending) { return kEndings[std::to_underlying(ending)]; }

// With room to spare, so that the first edits need not move the whole text.
Result<Vector<CHAR16>> Decode(ByteSpan file) {
  const bool is_wide = TypeOfText(file) == TextFileType::kUcs2;
  if (is_wide && file.size() % sizeof(CHAR16) != 0) return Error(EFI_LOAD_ERROR);
  if (is_wide) file = file.subspan(sizeof(kByteOrderMark));
  const size_t count = is_wide ? file.size() / sizeof(CHAR16) : file.size();
  if (count > kMostCharacters) return Error(EFI_OUT_OF_RESOURCES);

  Vector<CHAR16> text;
  TRY(text.Reserve(count + count / 16));
  TRY(text.Resize(count));
  if (is_wide) {
    std::ranges::copy(file, MutableBytesOf(text).begin());
  } else {
    std::ranges::copy(file, text.begin());
  }
  return text;
}

Result<void> Encode(Bytes& bytes, TextView text, TextFileType type) {
  if (type == TextFileType::kUcs2) return bytes.AppendAll(BytesOf(text));
  TRY(bytes.Resize(bytes.size() + text.size()));
  std::ranges::transform(text, bytes.end() - text.size(), [](CHAR16 wide) { return static_cast<UINT8>(wide); });
  return {};
}

}  // namespace

TextFileType TypeOfText(ByteSpan file) {
  return ReadAt<CHAR16>(file).ValueOr(0) == kByteOrderMark ? TextFileType::kUcs2 : TextFileType::kAscii;
}

// The line's room includes that of its ending, so the next line begins where the room ends.
TextLines::TEXT_LINE TextLines::LineAt(TextView text, size_t start) {
  size_t end = start;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  const CHAR16 second = end + 1 < text.size() ? text[end + 1] : u'\0';
  LineEnding ending = LineEnding::kNone;
  if (end < text.size() && text[end] == u'\r') ending = second == u'\n' ? LineEnding::kCrLf : LineEnding::kCr;
  if (end < text.size() && text[end] == u'\n') ending = second == u'\r' ? LineEnding::kLfCr : LineEnding::kLf;
  return {.Start = static_cast<UINT32>(start),
          .Length = static_cast<UINT32>(end - start),
          .Capacity = static_cast<UINT32>(end - start + TextOf(ending).size()),
          .Ending = ending};
}

Result<TextLines> TextLines::Parse(ByteSpan file) {
  TextLines parsed;
  parsed.characters_ = TRY(Decode(file));
  const TextView text(parsed.characters_.data(), parsed.characters_.size());

  Vector<TEXT_LINE> lines;
  const auto breaks = std::ranges::count_if(text, [](CHAR16 c) { return c == u'\r' || c == u'\n'; });
  TRY(lines.Reserve(static_cast<size_t>(breaks) + 1));
  TRY(lines.Append(LineAt(text, 0)));
  while (lines.back().Ending != LineEnding::kNone) {
    TRY(lines.Append(LineAt(text, lines.back().Start + lines.back().Capacity)));
  }
  parsed.lines_ = GapBuffer(std::move(lines));
  return parsed;
}

Result<void> TextLines::Write(FileRef file, TextFileType type) const {
  constexpr size_t kWriteSize = 0x200000;
  Bytes pending;
  if (type == TextFileType::kUcs2) TRY(AppendBytes(pending, kByteOrderMark));
  LineEnding ending = LineEnding::kCrLf;
  for (size_t row = 0; row < size(); ++row) {
    if (pending.size() >= kWriteSize) {
      TRY(file.Write(pending));
      pending.Clear();
    }
    if (Ending(row) != LineEnding::kNone) ending = Ending(row);
    TRY(Encode(pending, (*this)[row], type));
    if (row + 1 < size()) TRY(Encode(pending, TextOf(ending), type));
  }
  return pending.empty() ? Result<void>() : file.Write(pending);
}

Result<void> TextLines::Replace(Place place, size_t count, TextView text) {
  TEXT_LINE& line = lines_[place.row];
  ASSERT(place.column + count <= line.Length);
  const size_t length = line.Length - count + text.size();
  TRY(MakeRoom(line, length));
  const size_t at = line.Start + place.column;
  Copy(at + text.size(), characters_.data() + at + count, line.Length - place.column - count);
  Copy(at, text.data(), text.size());
  line.Length = static_cast<UINT32>(length);
  return {};
}

Result<void> TextLines::Split(Place place) {
  const TEXT_LINE whole = lines_[place.row];
  ASSERT(place.column <= whole.Length);
  const auto kept = static_cast<UINT32>(place.column);
  const TEXT_LINE rest = {
      .Start = whole.Start + kept, .Length = whole.Length - kept, .Capacity = whole.Capacity - kept};
  TRY(lines_.Insert(place.row + 1, {&rest, 1}));
  lines_[place.row].Length = lines_[place.row].Capacity = kept;
  return {};
}

Result<void> TextLines::JoinWithNext(size_t row) {
  TEXT_LINE& line = lines_[row];
  const TEXT_LINE next = lines_[row + 1];
  if (line.Start + line.Capacity == next.Start) line.Capacity += next.Capacity;
  TRY(MakeRoom(line, size_t{line.Length} + next.Length));
  Copy(line.Start + line.Length, characters_.data() + next.Start, next.Length);
  line.Length += next.Length;
  Erase(row + 1);
  return {};
}

Result<void> TextLines::Insert(size_t row, TextView text, LineEnding ending) {
  TEXT_LINE line = {.Ending = ending};
  TRY(MakeRoom(line, text.size()));
  Copy(line.Start, text.data(), text.size());
  line.Length = static_cast<UINT32>(text.size());
  return lines_.Insert(row, {&line, 1});
}

Result<void> TextLines::MakeRoom(TEXT_LINE& line, size_t length) {
  constexpr size_t kLeastSpare = 8;
  if (length <= line.Capacity) return {};
  const size_t start = characters_.size();
  const size_t capacity = length + length / 4 + kLeastSpare;
  if (capacity > kMostCharacters - start) return Error(EFI_OUT_OF_RESOURCES);
  TRY(characters_.Resize(start + capacity));
  Copy(start, characters_.data() + line.Start, line.Length);
  line.Start = static_cast<UINT32>(start);
  line.Capacity = static_cast<UINT32>(capacity);
  return {};
}

void TextLines::Copy(size_t to, const CHAR16* from, size_t count) {
  ASSERT(to + count <= characters_.size());
  if (count > 0) __builtin_memmove(characters_.data() + to, from, count * sizeof(CHAR16));
}

}  // namespace shell::debug1::editors
