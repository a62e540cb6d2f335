/*
 * Splits a line into the part that stays and the name to complete, then searches the file system
 * with that word and a "*" behind it. The matches are stored as the names that Next() hands out.
 */
#include "shell/core/console/completion.h"

#include "lib/base/text.h"
#include "shell/core/protocol/file_search.h"
#include "shell/core/protocol/paths.h"

namespace shell {

Result<Completion> Completion::Find(TextView line) {
  Completion completion;
  size_t word_start = 0;
  bool is_quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'"') is_quoted = !is_quoted;
    // A blank within quotes does not end the word. In "type fs0:\e" the word starts at 5 and the
    // name at 10.
    if (line[i] == u' ' && !is_quoted) word_start = completion.name_start_ = i + 1;
    if (line[i] == u'\\' || line[i] == u'/' || line[i] == u':') completion.name_start_ = i + 1;
  }

  const bool wants_directory = StartsWithNoCase(TrimLeft(line), u"cd");
  const String pattern = TRY(ShellAbsolutePath(TRY(String::Join({Mid(line, word_start), u"*"}))));
  for (const FoundFile& file : TRY(ShellFindFiles(pattern))) {
    if (file.info.IsDotEntry() || (wants_directory && !file.info.IsDirectory())) continue;
    const TextView quote = file.info.Name().contains(u' ') ? u"\"" : u"";
    TRY(completion.names_.Append(TRY(String::Join({quote, file.info.Name(), quote}))));
  }
  // Next() divides by the number of names, so an empty list must not get out.
  if (completion.names_.empty()) return Error(EFI_NOT_FOUND);
  return completion;
}

}  // namespace shell
