#include "shell/core/protocol/man_page.h"

#include "lib/base/text.h"

namespace shell {
namespace {

constexpr TextView kTitleMacro = u".TH";
constexpr TextView kSectionMacro = u".SH";

enum class Source { kBuffer, kFile };

TextView LastPathElement(TextView path) { return Mid(path, path.find_last_of(u"\\/:") + 1); }

TextView FirstWord(TextView text) { return Left(text, text.find_first_of(u" \t")); }

// Takes the next line off the text.
TextView TakeLine(TextView& text) {
  auto [line, rest, found] = SplitOnce(text, u'\n');
  text = rest;
  while (line.ends_with(u'\r')) line.remove_suffix(1);
  return line;
}

// In a file a section's name is all the rest of its line; in a package it is one word.
std::optional<TextView> SectionName(TextView line, Source source) {
  if (!line.starts_with(kSectionMacro)) return std::nullopt;
  const TextView rest = Mid(line, kSectionMacro.size());
  if (source == Source::kFile) return TrimLeft(rest);
  if (!rest.starts_with(u' ')) return std::nullopt;
  return FirstWord(TrimLeft(rest));
}

bool IsSelected(TextView name, SectionList sections) {
  if (!sections) return true;
  for (const TextView wanted : Split(*sections, u',')) {
    if (wanted.ends_with(name)) return true;
  }
  return false;
}

Result<String> CollectSections(TextView body, SectionList sections, Source source) {
  String help;
  bool is_reading = false;
  bool has_found = false;
  while (!body.empty()) {
    const TextView line = TakeLine(body);
    if (line.starts_with(kTitleMacro)) break;
    if (line.starts_with(u'#')) continue;
    if (const std::optional<TextView> name = SectionName(line, source)) {
      is_reading = IsSelected(*name, sections);
    } else if (is_reading) {
      has_found = true;
      if (line.empty()) continue;
      TRY(help.Append(line));
      TRY(help.Append(u"\r\n"));
    }
  }
  if (!has_found) return Error(EFI_NOT_FOUND);
  return help;
}

// The command that a title line names; none for any other line.
std::optional<TextView> ManPageTitleLineMatch(TextView line) {
  line = TrimLeft(line);
  if (FirstWord(line) != kTitleMacro) return std::nullopt;
  const TextView name = FirstWord(TrimLeft(Mid(line, kTitleMacro.size())));
  return name.empty() ? std::nullopt : std::optional(name);
}

// Both give the text behind the title line.
Result<TextView> ManPageBufferTitle(TextView text, TextView command) {
  const String title = TRY(String::Join({kTitleMacro, u" ", LastPathElement(command), u" 0 "}));
  const size_t start = text.find(title);
  if (start == TextView::npos) return Error(EFI_NOT_FOUND);
  const size_t brief_end = text.find(u'"', text.find_first_not_of(u" 01\"", start + title.size()));
  if (brief_end == TextView::npos) return Error(EFI_DEVICE_ERROR);
  return SplitOnce(Mid(text, brief_end), u'\n').after;
}

Result<TextView> ManPageFileTitle(TextView text, TextView command) {
  while (!text.empty()) {
    const std::optional<TextView> name = ManPageTitleLineMatch(TakeLine(text));
    if (!name) continue;
    if (EqualsNoCase(*name, LastPathElement(command))) return text;
    break;
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace

Result<String> ManPageBufferSections(TextView text, TextView command, SectionList sections) {
  return CollectSections(TRY(ManPageBufferTitle(text, command)), sections, Source::kBuffer);
}

Result<String> ManPageFileSections(TextView text, TextView command, SectionList sections) {
  return CollectSections(TRY(ManPageFileTitle(text, command)), sections, Source::kFile);
}

}  // namespace shell
