#include "shell/commands/files/names.h"

#include "lib/base/path.h"
#include "lib/base/text.h"
#include "lib/shell/paths.h"

namespace shell::level2 {

Result<String> Level2MakeFullPath(TextView path) {
  String full = TRY(WithMapping(path));
  PathNormalize(full);
  while (full.View().ends_with(u'*')) full.Truncate(full.size() - 1);
  return full;
}

std::optional<size_t> Level2FirstCaseMismatch(TextView source, TextView target, size_t count) {
  const auto at = [](TextView text, size_t index) { return index < text.size() ? CharUpcase(text[index]) : u'\0'; };
  for (size_t i = 0; i < count; ++i) {
    if (at(source, i) != at(target, i)) return i;
  }
  return std::nullopt;
}

}  // namespace shell::level2
