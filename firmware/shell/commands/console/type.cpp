// type: shows files as text.

#include "lib/shell/chunks.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/line_reader.h"
#include "shell/commands/console/messages.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-a"}, {u"-u"}};

// Makes each line end in CR LF, and a dot of whatever cannot be shown.
class Typist {
 public:
  explicit Typist(TextEncoding encoding) : encoding_(encoding) {}

  Result<void> Type(ByteSpan chunk) {
    if (std::exchange(is_at_start_, false)) chunk = Begin(chunk);
    const bool is_ucs2 = encoding_ == TextEncoding::kUcs2;
    // Each line feed may gain a carriage return.
    const size_t room = 2 * (is_ucs2 ? chunk.size() / sizeof(CHAR16) : chunk.size());
    if (text_.size() < room) TRY(text_.Resize(room));
    const size_t size = is_ucs2 ? Show<CHAR16>(chunk, text_.data()) : Show<UINT8>(chunk, text_.data());
    const EFI_STATUS written = ShellLibWriteStdOut({text_.data(), size});
    TRY(CheckBreak());
    return written;
  }

 private:
  // Long runs hold no line feed, so the text goes through in blocks that need no look at the character before.
  static constexpr size_t kBlock = 16;

  ByteSpan Begin(ByteSpan chunk) {
    const bool has_mark = ReadAt<CHAR16>(chunk).ValueOr(0) == kByteOrderMark;
    if (encoding_ == TextEncoding::kDetect) encoding_ = has_mark ? TextEncoding::kUcs2 : TextEncoding::kAscii;
    return has_mark && encoding_ == TextEncoding::kUcs2 ? chunk.subspan(sizeof(CHAR16)) : chunk;
  }

  template <typename Unit>
  static CHAR16 CharacterAt(ByteSpan chunk, size_t index) {
    if constexpr (sizeof(Unit) == 1) return chunk[index];
    return static_cast<CHAR16>(chunk[2 * index] | chunk[2 * index + 1] << 8);
  }

  template <typename Unit>
  static CHAR16 Shown(CHAR16 character) {
    const bool is_printable = character >= u' ' && (sizeof(Unit) == sizeof(CHAR16) || character <= u'~');
    return is_printable || character == u'\r' || character == u'\n' ? character : u'.';
  }

  template <typename Unit>
  CHAR16* Add(CHAR16 character, CHAR16* text) {
    if (std::exchange(previous_, character) != u'\r' && character == u'\n') *text++ = u'\r';
    *text++ = Shown<Unit>(character);
    return text;
  }

  // Into `text`, which has room for two characters for each; gives how many it wrote.
  template <typename Unit>
  size_t Show(ByteSpan chunk, CHAR16* text) {
    const size_t count = chunk.size() / sizeof(Unit);
    CHAR16* const start = text;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
      bool has_feed = false;
      for (size_t k = 0; k < kBlock; ++k) has_feed |= CharacterAt<Unit>(chunk, i + k) == u'\n';
      if (has_feed) {
        for (size_t k = 0; k < kBlock; ++k) text = Add<Unit>(CharacterAt<Unit>(chunk, i + k), text);
        continue;
      }
      for (size_t k = 0; k < kBlock; ++k) text[k] = Shown<Unit>(CharacterAt<Unit>(chunk, i + k));
      text += kBlock;
      previous_ = CharacterAt<Unit>(chunk, i + kBlock - 1);
    }
    for (; i < count; ++i) text = Add<Unit>(CharacterAt<Unit>(chunk, i), text);
    return static_cast<size_t>(text - start);
  }

  TextEncoding encoding_;
  bool is_at_start_ = true;
  CHAR16 previous_ = 0;
  Vector<CHAR16> text_;
};

// No further than the file reached at the start: the output may be going to its own end.
Result<void> TypeFileByHandle(FileRef file, UINT64 size, TextEncoding encoding) {
  Typist typist(encoding);
  const Result<void> typed = ForEachChunk(file, [&](ByteSpan chunk) -> Result<void> {
    TRY(typist.Type(chunk.first(size < chunk.size() ? size : chunk.size())));
    size -= size < chunk.size() ? size : chunk.size();
    return size > 0 ? EFI_SUCCESS : EFI_END_OF_FILE;
  });
  ShellLibWriteStdOut(u"\r\n");
  return typed.Status() == EFI_END_OF_FILE ? Result<void>() : typed;
}

Result<void> TypeMatch(Invocation& call, const EFI_SHELL_FILE_INFO& match, TextEncoding encoding) {
  if ((match.Info->Attribute & EFI_FILE_DIRECTORY) != 0)
    return call.Fail(SHELL_NOT_FOUND, msg::kIsADirectory, match.FileName);
  const Result<ShellFile> file = ShellLibOpenFileByName(match.FullName);
  if (!file) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, match.FileName);
  const Result<void> typed = TypeFileByHandle(*file, match.Info->FileSize, encoding);
  TRY(CheckBreak());
  if (!typed) return call.Fail(SHELL_INVALID_PARAMETER, msg::kOperationFailed, match.FileName);
  return {};
}

Result<void> TypeCommandMain(Invocation& call) {
  if (call.Has(u"-a") && call.Has(u"-u")) return call.InvalidArgument(u"-a & -u");
  if (call.Arguments().empty()) return call.TooFewArguments();
  TextEncoding encoding = call.Has(u"-a") ? TextEncoding::kAscii : TextEncoding::kDetect;
  if (call.Has(u"-u")) encoding = TextEncoding::kUcs2;
  FirstFailure outcome;
  for (const TextView word : call.Arguments()) {
    const Result<FileList> matches = FindMatches(word);
    if (!matches) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, word);
    if (!outcome.Get()) continue;
    for (const EFI_SHELL_FILE_INFO& match : *matches) TRY(outcome.Note(TypeMatch(call, match, encoding)));
  }
  return outcome.Get();
}

}  // namespace

extern constexpr Command kType = {.name = u"type", .run = TypeCommandMain, .help = msg::kTypeHelp, .options = kOptions};

}  // namespace shell::level3
