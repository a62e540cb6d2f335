// The one language matcher of the system.
#pragma once

#include <initializer_list>
#include <optional>

#include "lib/base/string.h"

enum class LanguageCodes {
  kRfc4646,  // "en-US;fr"
  kIso639,   // "engfra"
};

// The entry of `supported` that serves the earliest candidate, as a view into that list. An entry serves a candidate
// that is its prefix; an RFC 4646 candidate that none serves drops its last subtag and tries again. Of a candidate that
// is itself a list only the first entry counts, and an empty one matches nothing.
std::optional<AsciiView> SelectBestLanguage(AsciiView supported, LanguageCodes codes,
                                            std::initializer_list<AsciiView> candidates);
