#include "shell/core/scripts/source.h"

#include "lib/base/text.h"
#include "shell/core/line/expansion.h"
#include "shell/core/line/scanner.h"
#include "shell/core/streams/shell_files.h"

namespace shell {

Result<void> LoadScriptLines(SHELL_SCRIPT_RECORD& script, Bytes bytes) {
  script.Source = ScriptSource(std::move(bytes));
  const ScriptSource& source = script.Source;
  const size_t count = source.CountLines();
  if (count > UINT32_MAX) return Error(EFI_BAD_BUFFER_SIZE);
  TRY(script.Lines.Reserve(count));
  String scratch;
  UINT32 number = 0;
  for (size_t start = 0, end = 0; end < source.size(); start = end + 1) {
    end = source.LineEnd(start);
    ++number;
    TextView text = TRY(source.Text(start, end - start, scratch));
    while (text.ends_with(u'\r')) text.remove_suffix(1);
    text = CutComment(SplitOnce(text, u'\0').before);
    if (text.empty()) continue;
    if (text.size() > UINT32_MAX) return Error(EFI_BAD_BUFFER_SIZE);
    ScriptTag tag = ScriptTagOf(ScriptWordOf(text));
    // The runner runs what stands behind an "@", so a label there is no line that a goto can land on.
    if (tag == ScriptTag::kLabel && !TrimLeft(text).starts_with(u':')) tag = ScriptTag::kNone;
    TRY(script.Lines.Append(
        {.Start = start, .Length = static_cast<UINT32>(text.size()), .LineNumber = number, .Tag = tag}));
  }
  return {};
}

Result<void> SubstituteScriptArguments(String& text, TextView line, std::span<const String> words) {
  if (!HasAnyOf<u'%', kEscape>(line)) return text.Assign(line);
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
