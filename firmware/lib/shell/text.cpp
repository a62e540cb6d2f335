/*
 * Both functions build a new string in one pass from left to right and leave their input as it
 * was.
 */
#include "lib/shell/text.h"

#include "lib/base/text.h"

Result<String> ShellLibStripQuotesCopy(TextView text) {
  String clean;
  TRY(clean.Reserve(text.size()));
  bool has_dropped = false;
  for (const CHAR16 character : text) {
    // A kept quote clears the flag, so quotes go in pairs: of three in a row the first and third
    // are dropped.
    has_dropped = character == u'"' && !has_dropped;
    if (!has_dropped) TRY(clean.Append(character));
  }
  return clean;
}

Result<String> ShellLibReplaceText(TextView source, TextView find, TextView replacement, bool skip_pre_caret,
                                   bool quote_if_blank) {
  if (source.empty() || find.empty()) return Error(EFI_INVALID_PARAMETER);
  const TextView quote = quote_if_blank && replacement.contains(u' ') ? u"\"" : u"";

  String result;
  size_t copied = 0;
  for (size_t at = source.find(find); at != TextView::npos; at = source.find(find, at)) {
    if (skip_pre_caret && at > 0 && source[at - 1] == u'^') {
      // `copied` stays behind, so the skipped match is copied unchanged with the next piece or the
      // tail.
      ++at;
      continue;
    }
    for (const TextView piece : {Mid(source, copied, at - copied), quote, replacement, quote})
      TRY(result.Append(piece));
    at += find.size();
    copied = at;
  }
  TRY(result.Append(Mid(source, copied)));
  return result;
}
