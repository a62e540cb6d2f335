// Text. Functions take views; a String owns its characters in pool memory, grows, and always ends in a NUL, so that it
// can be handed to the firmware. Whatever may allocate returns a Result, and leaves the text as it was on failure.
#pragma once

#include <string_view>

#include "lib/base/result.h"
#include "lib/base/vector.h"

// A view need not end in a NUL.
using TextView = std::u16string_view;
using AsciiView = std::string_view;

template <typename Char>
class BasicString {
 public:
  using value_type = Char;
  using ViewType = std::basic_string_view<Char>;

  static Result<BasicString> Copy(ViewType text) { return Join({text}); }
  static Result<BasicString> Join(std::initializer_list<ViewType> pieces);
  // Takes over a terminated pool string from the firmware; null gives an empty string.
  static BasicString Adopt(Char* text);

  constexpr BasicString() = default;

  const Char* CStr() const { return characters_.empty() ? &kNul : characters_.data(); }
  ViewType View() const [[clang::lifetimebound]] { return {CStr(), size()}; }
  operator ViewType() const [[clang::lifetimebound]] { return View(); }
  friend bool operator==(const BasicString& string, ViewType text) { return string.View() == text; }

  // The standard library's names, so that a string reads like a view.
  size_t size() const { return characters_.empty() ? 0 : characters_.size() - 1; }
  bool empty() const { return size() == 0; }
  Char* data() { return characters_.data(); }
  const Char* data() const { return CStr(); }
  Char* begin() { return data(); }
  Char* end() { return data() + size(); }
  const Char* begin() const { return CStr(); }
  const Char* end() const { return CStr() + size(); }
  Char& operator[](size_t index) { return characters_[index]; }
  // The terminator can be read too.
  Char operator[](size_t index) const { return index == size() ? kNul : characters_[index]; }
  Char back() const { return characters_[size() - 1]; }

  // Makes room for `length` characters in all; until then, adding cannot fail.
  Result<void> Reserve(size_t length);
  // Assign and Append accept a view of the string itself; Insert and Replace don't.
  Result<void> Assign(ViewType text);
  Result<void> Append(ViewType text);
  Result<void> Append(Char character, size_t count = 1);
  Result<void> Insert(size_t index, ViewType text) { return Replace(index, 0, text); }
  Result<void> Replace(size_t index, size_t count, ViewType text);
  Result<void> Resize(size_t length, Char fill = 0);

  // Erases at most `count` characters.
  void Erase(size_t index, size_t count = 1);
  // Both keep the memory; assigning {} gives it back.
  void Truncate(size_t length);
  void Clear() { Truncate(0); }

  // Hands the text to a caller across the firmware boundary. Only an empty string can fail.
  Result<Char*> Release();

 private:
  static constexpr Char kNul = 0;

  // Empty, or the characters and their terminator.
  Vector<Char> characters_;
};

extern template class BasicString<CHAR16>;
extern template class BasicString<CHAR8>;

using String = BasicString<CHAR16>;
using AsciiString = BasicString<CHAR8>;

// A text with its terminator, for an interface that takes one: within itself when it is short, as most names are,
// and in pool otherwise. It can't be moved or copied, since it may point into itself.
class Terminated {
 public:
  explicit Terminated(TextView text) {
    if (text.size() < std::size(short_)) {
      if (!text.empty()) __builtin_memcpy(short_, text.data(), text.size() * sizeof(CHAR16));
      short_[text.size()] = 0;
      text_ = short_;
    } else if (long_.Assign(text)) {
      text_ = long_.CStr();
    }
  }
  Terminated(const Terminated&) = delete;
  Terminated& operator=(const Terminated&) = delete;

  // Fails only for a long text that there was no pool for.
  Result<const CHAR16*> CStr() const [[clang::lifetimebound]] {
    if (text_ == nullptr) return Error(EFI_OUT_OF_RESOURCES);
    return text_;
  }

 private:
  CHAR16 short_[48];
  String long_;
  const CHAR16* text_ = nullptr;
};

// A view of a terminated text from the firmware, where null stands for none.
constexpr TextView ViewOf(const CHAR16* text) { return text != nullptr ? TextView(text) : TextView(); }
constexpr AsciiView ViewOf(const CHAR8* text) { return text != nullptr ? AsciiView(text) : AsciiView(); }
