// Measuring, comparing, cutting and converting text. Characters compare as unsigned code units; letter case means
// a to z alone (the collation protocol knows the rest). An `auto` text is a view, a String or a NUL-terminated pointer,
// ASCII or UCS-2.
#pragma once

#include <optional>

#include "lib/base/result.h"
#include "lib/base/string.h"

// Characters.

// An ASCII character as a UCS-2 one, without the sign extension of a plain cast.
constexpr CHAR16 CodeUnit(CHAR8 character) { return static_cast<UINT8>(character); }
constexpr CHAR16 CodeUnit(CHAR16 character) { return character; }

constexpr CHAR16 CharUpcase(CHAR16 c) { return c >= 'a' && c <= 'z' ? static_cast<CHAR16>(c - 'a' + 'A') : c; }
constexpr CHAR16 CharDowncase(CHAR16 c) { return c >= 'A' && c <= 'Z' ? static_cast<CHAR16>(c - 'A' + 'a') : c; }
constexpr bool CharIsBlank(CHAR16 c) { return c == ' ' || c == '\t'; }
constexpr bool CharIsLetter(CHAR16 c) { return CharUpcase(c) >= 'A' && CharUpcase(c) <= 'Z'; }
constexpr bool CharIsDecimalDigit(CHAR16 c) { return c >= '0' && c <= '9'; }
constexpr bool CharIsHexDigit(CHAR16 c) {
  return CharIsDecimalDigit(c) || (CharUpcase(c) >= 'A' && CharUpcase(c) <= 'F');
}
// The value of a character that is known to be a hex digit.
constexpr UINTN InternalHexCharToUintn(CHAR16 c) {
  return static_cast<UINTN>(CharIsDecimalDigit(c) ? c - '0' : CharUpcase(c) - 'A' + 10);
}

constexpr CHAR8 AsciiCharUpcase(CHAR8 c) { return static_cast<CHAR8>(CharUpcase(CodeUnit(c))); }
constexpr bool AsciiCharIsDecimalDigit(CHAR8 c) { return CharIsDecimalDigit(CodeUnit(c)); }
constexpr bool AsciiCharIsHexDigit(CHAR8 c) { return CharIsHexDigit(CodeUnit(c)); }
constexpr UINTN AsciiHexCharValue(CHAR8 c) { return InternalHexCharToUintn(CodeUnit(c)); }

// Length, in characters, and size, in bytes with the NUL.

size_t StrLen(const CHAR16* text);
size_t AsciiStrLen(const CHAR8* text);
constexpr size_t StrSize(TextView text) { return (text.size() + 1) * sizeof(CHAR16); }
constexpr size_t AsciiStrSize(AsciiView text) { return text.size() + 1; }

// Cutting. Unlike substr, these take any position and count, and give what there is.

constexpr TextView AsView(TextView text) { return text; }
constexpr AsciiView AsView(AsciiView text) { return text; }

constexpr auto Mid(const auto& text, size_t start, size_t count = TextView::npos) {
  auto view = AsView(text);
  view.remove_prefix(start < view.size() ? start : view.size());
  if (count < view.size()) view.remove_suffix(view.size() - count);
  return view;
}

constexpr auto Left(const auto& text, size_t count) { return Mid(text, 0, count); }

constexpr auto Right(const auto& text, size_t count) {
  const auto view = AsView(text);
  return count < view.size() ? Mid(view, view.size() - count) : view;
}

// Without the blanks and tabs at the start, the end, or both.
constexpr auto TrimLeft(const auto& text) {
  auto view = AsView(text);
  while (!view.empty() && CharIsBlank(CodeUnit(view.front()))) view.remove_prefix(1);
  return view;
}

constexpr auto TrimRight(const auto& text) {
  auto view = AsView(text);
  while (!view.empty() && CharIsBlank(CodeUnit(view.back()))) view.remove_suffix(1);
  return view;
}

constexpr auto Trim(const auto& text) { return TrimRight(TrimLeft(text)); }

template <typename View>
struct TextHalves {
  View before;
  View after;
  bool found;
};

// The text around the first separator. Without one, all of it is `before`.
constexpr auto SplitOnce(const auto& text, CHAR16 separator) {
  const auto view = AsView(text);
  size_t at = 0;
  while (at < view.size() && CodeUnit(view[at]) != separator) ++at;
  return TextHalves{Left(view, at), Mid(view, at + 1), at < view.size()};
}

template <typename View>
class TextFields {
 public:
  struct End {};

  constexpr TextFields(View text, CHAR16 separator) : halves_(SplitOnce(text, separator)), separator_(separator) {}

  constexpr TextFields begin() const { return *this; }
  constexpr End end() const { return {}; }
  constexpr View operator*() const { return halves_.before; }
  constexpr bool operator==(End) const { return is_done_; }
  constexpr void operator++() {
    is_done_ = !halves_.found;
    halves_ = SplitOnce(halves_.after, separator_);
  }

 private:
  TextHalves<View> halves_;
  CHAR16 separator_;
  bool is_done_ = false;
};

// For a range-for over the fields between separators: n separators make n + 1 fields, empty ones included.
constexpr auto Split(const auto& text, CHAR16 separator) { return TextFields(AsView(text), separator); }

// Comparing. The result is the difference of the first characters that differ, the end of a text counting as 0.

INTN StrCompare(TextView first, TextView second);
INTN AsciiStrCompare(AsciiView first, AsciiView second);
INTN StrComparePrefix(TextView first, TextView second, size_t length);
INTN AsciiStrComparePrefix(AsciiView first, AsciiView second, size_t length);
INTN CompareNoCase(TextView first, TextView second);
INTN CompareNoCase(AsciiView first, AsciiView second);

bool EqualsNoCase(const auto& first, const auto& second) {
  return AsView(first).size() == AsView(second).size() && CompareNoCase(first, second) == 0;
}

bool StartsWithNoCase(const auto& text, const auto& prefix) {
  return EqualsNoCase(Left(text, AsView(prefix).size()), prefix);
}

bool EndsWithNoCase(const auto& text, const auto& suffix) {
  return EqualsNoCase(Right(text, AsView(suffix).size()), suffix);
}

// Where `search` first occurs; an empty one occurs at 0.
std::optional<size_t> StrStr(TextView text, TextView search);

// Whether `text` holds any of the characters. Eight at a time where there are vector registers, since a shell asks
// this of each line for several characters in turn.
template <CHAR16... kWanted>
bool HasAnyOf(TextView text) {
  size_t i = 0;
#if defined(__SSE2__)
  using Lanes = UINT16 __attribute__((vector_size(16)));
  // Long texts go 32 at a time, with one look at the lanes for each four vectors.
  for (constexpr size_t kBlock = 4 * sizeof(Lanes) / sizeof(CHAR16); text.size() - i >= kBlock; i += kBlock) {
    Lanes lanes[4];
    __builtin_memcpy(lanes, text.data() + i, sizeof(lanes));
    const auto hits = [&](const Lanes& four) { return (... | (four == kWanted)); };
    if (__builtin_reduce_or(hits(lanes[0]) | hits(lanes[1]) | hits(lanes[2]) | hits(lanes[3])) != 0) break;
  }
  for (constexpr size_t kLanes = sizeof(Lanes) / sizeof(CHAR16); text.size() - i >= kLanes; i += kLanes) {
    Lanes lanes;
    __builtin_memcpy(&lanes, text.data() + i, sizeof(lanes));
    if (__builtin_reduce_or((... | (lanes == kWanted))) != 0) return true;
  }
#endif
  for (; i < text.size(); ++i) {
    if (((text[i] == kWanted) || ...)) return true;
  }
  return false;
}

// Where the first of the characters stands from `start` on, or the size of the text. Eight at a time, as HasAnyOf.
template <CHAR16... kWanted>
size_t FindAnyOf(TextView text, size_t start = 0) {
  size_t i = start;
#if defined(__SSE2__)
  using Lanes = UINT16 __attribute__((vector_size(16)));
  for (constexpr size_t kBlock = 4 * sizeof(Lanes) / sizeof(CHAR16); i < text.size() && text.size() - i >= kBlock;
       i += kBlock) {
    Lanes lanes[4];
    __builtin_memcpy(lanes, text.data() + i, sizeof(lanes));
    const auto hits = [&](const Lanes& four) { return (... | (four == kWanted)); };
    if (__builtin_reduce_or(hits(lanes[0]) | hits(lanes[1]) | hits(lanes[2]) | hits(lanes[3])) != 0) break;
  }
  for (constexpr size_t kLanes = sizeof(Lanes) / sizeof(CHAR16); i < text.size() && text.size() - i >= kLanes;
       i += kLanes) {
    Lanes lanes;
    __builtin_memcpy(&lanes, text.data() + i, sizeof(lanes));
    if (__builtin_reduce_or((... | (lanes == kWanted))) != 0) break;
  }
#endif
  for (; i < text.size(); ++i) {
    if (((text[i] == kWanted) || ...)) return i;
  }
  return text.size();
}

struct CharacterCensus {
  size_t count;      // of the counted character
  bool has_flagged;  // any of the others
};

// How often one character occurs in `text`, and whether any of the others does, in one pass; eight at a time, as
// HasAnyOf.
template <CHAR16 kCounted, CHAR16... kFlagged>
CharacterCensus CountAndFlag(TextView text) {
  CharacterCensus census{0, false};
  size_t i = 0;
#if defined(__SSE2__)
  using Lanes = UINT16 __attribute__((vector_size(16)));
  Lanes flagged = {};
  for (constexpr size_t kLanes = sizeof(Lanes) / sizeof(CHAR16); text.size() - i >= kLanes; i += kLanes) {
    Lanes lanes;
    __builtin_memcpy(&lanes, text.data() + i, sizeof(lanes));
    census.count += static_cast<UINT16>(-__builtin_reduce_add(lanes == kCounted));
    flagged |= (... | (lanes == kFlagged));
  }
  census.has_flagged = __builtin_reduce_or(flagged) != 0;
#endif
  for (; i < text.size(); ++i) {
    census.count += text[i] == kCounted ? 1 : 0;
    census.has_flagged |= ((text[i] == kFlagged) || ...);
  }
  return census;
}

// Copies the characters from `start` on up to the first `kStop`, and gives where that stands, or the size of the text.
// `to` has room for all of them. Eight at a time, as HasAnyOf.
template <CHAR16 kStop>
size_t CopyUntil(TextView text, size_t start, CHAR16* to) {
  size_t i = start;
#if defined(__SSE2__)
  using Lanes = UINT16 __attribute__((vector_size(16)));
  for (constexpr size_t kLanes = sizeof(Lanes) / sizeof(CHAR16); i < text.size() && text.size() - i >= kLanes;
       i += kLanes) {
    Lanes lanes;
    __builtin_memcpy(&lanes, text.data() + i, sizeof(lanes));
    if (__builtin_reduce_or(lanes == kStop) != 0) break;
    __builtin_memcpy(to + (i - start), &lanes, sizeof(lanes));
  }
#endif
  for (; i < text.size() && text[i] != kStop; ++i) to[i - start] = text[i];
  return i;
}

// Converting. Characters up to 0xFF keep their value; there is no code page.

bool FitsInBytes(TextView text);

Result<String> ToUcs2(AsciiView text);
// EFI_INVALID_PARAMETER for a character above 0xFF.
Result<AsciiString> ToAscii(TextView text);
