#include "shell/core/scripts/source.h"

#include "lib/base/text.h"
#include "shell/core/line/expansion.h"
#include "shell/core/line/scanner.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

Result<String> Decode(ByteSpan bytes) {
  const bool is_ucs2 = ReadAt<CHAR16>(bytes).ValueOr(0) == kByteOrderMark;
  if (!is_ucs2) return ToUcs2({reinterpret_cast<const CHAR8*>(bytes.data()), bytes.size()});

  String text;
  TRY(text.Resize(bytes.size() / sizeof(CHAR16) - 1));
  ByteReader reader(bytes.subspan(sizeof(kByteOrderMark)));
  for (CHAR16& character : text) character = TRY(reader.Read<CHAR16>());
  return text;
}

TextView FirstWord(TextView text) {
  text = TrimLeft(text);
  if (text.starts_with(u'@')) text = TrimLeft(Mid(text, 1));
  return TrimRight(SplitOnce(text, u' ').before);
}

}  // namespace

Result<void> LoadScriptLines(SHELL_SCRIPT_RECORD& script, ByteSpan bytes) {
  script.Source = TRY(Decode(bytes));
  UINTN number = 0;
  for (TextView text : Split(script.Source, u'\n')) {
    ++number;
    while (text.ends_with(u'\r')) text.remove_suffix(1);
    text = CutComment(SplitOnce(text, u'\0').before);
    if (text.empty()) continue;
    const TextView word = FirstWord(text);
    ScriptTag tag = ScriptTagOf(word);
    // The runner runs what stands behind an "@", so a label there is no line that a goto can land on.
    if (tag == ScriptTag::kLabel && !TrimLeft(text).starts_with(u':')) tag = ScriptTag::kNone;
    TRY(script.Lines.Append({.Text = text, .Word = word, .LineNumber = number, .Tag = tag}));
  }
  return {};
}

Result<void> SubstituteScriptArguments(String& text, TextView line, std::span<const String> words) {
  text.Clear();
  size_t copied = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    TextView replacement;
    if (line[i] == kEscape && line[i + 1] == u':') {
      replacement = u":";
    } else if (line[i] == u'%' && CharIsDecimalDigit(line[i + 1])) {
      const size_t index = line[i + 1] - u'0';
      replacement = index < words.size() ? words[index].View() : index == 0 ? u"%0" : u"\"\"";
    } else {
      continue;
    }
    TRY(text.Append(Mid(line, copied, i - copied)));
    TRY(text.Append(replacement));
    if (text.size() > kMaxLineLength) return Error(EFI_BAD_BUFFER_SIZE);
    copied = ++i + 1;
  }
  return text.Append(Mid(line, copied));
}

}  // namespace shell
