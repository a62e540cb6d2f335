/*
 * Compares, matches and converts names without regard to case, and offers this as the Unicode
 * collation protocol. Case rests on Capital and Small, which know the ASCII letters and those of
 * Latin-1 whose two forms lie a fixed distance apart. Patterns are matched by Matches, which takes
 * stars itself and leaves the other elements to MatchElement.
 */
#include "board/core/collation.h"

#include <algorithm>
#include <optional>

#include "lib/base/tables.h"
#include "uefi/collation.h"

namespace board {
namespace {

using Self = EFI_UNICODE_COLLATION_PROTOCOL;

constexpr char16_t kCaseDistance = u'a' - u'A';

// The division sign lies among the small letters but is none. Leaving it out also keeps Small from
// turning the multiplication sign into it.
constexpr bool IsSmallLetter(int c) { return (c >= u'a' && c <= u'z') || (c >= u'à' && c <= u'þ' && c != u'÷'); }
constexpr char16_t Capital(char16_t c) { return IsSmallLetter(c) ? static_cast<char16_t>(c - kCaseDistance) : c; }
constexpr char16_t Small(char16_t c) {
  return IsSmallLetter(c + kCaseDistance) ? static_cast<char16_t>(c + kCaseDistance) : c;
}

bool SetHolds(std::u16string_view set, char16_t capital) {
  while (!set.empty()) {
    // A range takes three characters, a single one takes one. In "a-cx", B falls within a-c, while
    // X fails there and matches the x that is left. A hyphen at the end stands for itself.
    const size_t last = set.size() > 2 && set[1] == u'-' ? 2 : 0;
    if (Capital(set[0]) <= capital && capital <= Capital(set[last])) return true;
    set.remove_prefix(last + 1);
  }
  return false;
}

// The rest of `pattern` if its first element, which is no star, matches `character`. An unclosed set matches nothing.
std::optional<std::u16string_view> MatchElement(std::u16string_view pattern, char16_t character) {
  if (pattern.empty()) return std::nullopt;
  if (pattern.front() == u'[') {
    const size_t close = pattern.find(u']');
    if (close == pattern.npos || !SetHolds(pattern.substr(1, close - 1), Capital(character))) return std::nullopt;
    return pattern.substr(close + 1);
  }
  if (pattern.front() != u'?' && Capital(pattern.front()) != Capital(character)) return std::nullopt;
  return pattern.substr(1);
}

// Only the latest star is ever tried again, so no pattern takes exponential time.
bool Matches(std::u16string_view text, std::u16string_view pattern) {
  std::optional<std::u16string_view> pattern_after_star;
  std::u16string_view text_after_star;
  while (!text.empty()) {
    if (pattern.starts_with(u'*')) {
      pattern_after_star = pattern = pattern.substr(1);
      text_after_star = text;
    } else if (const auto rest = MatchElement(pattern, text.front())) {
      pattern = *rest;
      text.remove_prefix(1);
    } else if (pattern_after_star) {
      pattern = *pattern_after_star;
      // The star takes one more character and the rest of the pattern starts over. For "xaab" and
      // "*ab", the star first takes nothing, then "x", then "xa", after which "ab" matches.
      text = text_after_star = text_after_star.substr(1);
    } else {
      return false;
    }
  }
  // Stars left over match the empty rest; anything else still wants a character.
  return pattern.find_first_not_of(u'*') == pattern.npos;
}

bool FitsShortName(char16_t capital) {
  return (capital >= u'A' && capital <= u'Z') || std::u16string_view(u"0123456789$%'-_@~`!(){}^#&").contains(capital);
}

INTN EFIAPI StriColl(Self* /*self*/, const CHAR16* first, const CHAR16* second) {
  // If `second` ends first, its zero differs from the character in `first`, so neither string is
  // read past its end.
  for (; *first != 0 && Capital(*first) == Capital(*second); ++first) ++second;
  return Capital(*first) - Capital(*second);
}

BOOLEAN EFIAPI MetaiMatch(Self* /*self*/, const CHAR16* text, const CHAR16* pattern) { return Matches(text, pattern); }

template <char16_t (*Convert)(char16_t)>
void EFIAPI ChangeCase(Self* /*self*/, CHAR16* text) {
  for (; *text != 0; ++text) *text = Convert(*text);
}

void EFIAPI FatToStr(Self* /*self*/, UINTN size, const CHAR8* fat, CHAR16* text) {
  // `text` needs room for `size` characters and the terminator. The cast keeps a byte such as 0xE9
  // from being sign-extended to 0xFFE9 where CHAR8 is signed.
  for (UINTN i = 0; i < size && fat[i] != 0; ++i) *text++ = static_cast<UINT8>(fat[i]);
  *text = 0;
}

// True when a character had to be replaced, so that the name needs a long form too.
BOOLEAN EFIAPI StrToFat(Self* /*self*/, const CHAR16* text, UINTN size, CHAR8* fat) {
  bool replaced = false;
  // Skipped dots and spaces do not count towards `size`, and no terminator is written. "a b.+"
  // gives "AB_" and true, because of the plus sign.
  for (UINTN length = 0; *text != 0 && length < size; ++text) {
    if (*text == u'.' || *text == u' ') continue;
    const bool fits = FitsShortName(Capital(*text));
    fat[length++] = fits ? static_cast<CHAR8>(Capital(*text)) : '_';
    replaced |= !fits;
  }
  return replaced;
}

constinit Self gProtocol{StriColl, MetaiMatch, ChangeCase<Small>, ChangeCase<Capital>, FatToStr, StrToFat, "en"};

}  // namespace

std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded(text);
  // Uses the same Capital as StriColl, so two names fold alike just when that finds them equal.
  std::ranges::transform(folded, folded.begin(), Capital);
  return folded;
}

void Collation::PowerOn() {
  EFI_HANDLE handle = nullptr;
  // The null handle asks for a new one to carry the protocol.
  gBS->InstallProtocolInterface(&handle, &EFI_UNICODE_COLLATION_PROTOCOL2_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
}

}  // namespace board
