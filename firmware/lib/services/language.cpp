#include "lib/services/language.h"

#include "lib/base/text.h"

namespace {

constexpr size_t kIso639Length = 3;

std::optional<AsciiView> MatchIso639(AsciiView supported, AsciiView candidate) {
  const AsciiView code = Left(candidate, kIso639Length);
  for (size_t start = 0; !code.empty() && start < supported.size(); start += kIso639Length) {
    const AsciiView entry = Mid(supported, start, kIso639Length);
    if (entry.starts_with(code)) return entry;
  }
  return std::nullopt;
}

// A hyphen at the very end separates no subtag, so "fr-" gives up rather than becoming "fr".
AsciiView WithoutLastSubtag(AsciiView tag) {
  const size_t hyphen = Left(tag, tag.size() - 1).rfind('-');
  return Left(tag, hyphen == AsciiView::npos ? 0 : hyphen);
}

std::optional<AsciiView> MatchRfc4646(AsciiView supported, AsciiView candidate) {
  for (AsciiView tag = SplitOnce(candidate, ';').before; !tag.empty(); tag = WithoutLastSubtag(tag)) {
    for (const AsciiView entry : Split(supported, ';')) {
      if (entry.starts_with(tag)) return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AsciiView> SelectBestLanguage(AsciiView supported, LanguageCodes codes,
                                            std::initializer_list<AsciiView> candidates) {
  const auto match = codes == LanguageCodes::kIso639 ? MatchIso639 : MatchRfc4646;
  for (const AsciiView candidate : candidates) {
    if (const auto entry = match(supported, candidate)) return entry;
  }
  return std::nullopt;
}
