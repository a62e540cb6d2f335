#include "lib/base/string.h"

#include <algorithm>

template <typename Char>
Result<BasicString<Char>> BasicString<Char>::Join(std::initializer_list<ViewType> pieces) {
  size_t length = 0;
  for (ViewType piece : pieces) length += piece.size();
  BasicString joined;
  if (length != 0) TRY(joined.Reserve(length));
  for (ViewType piece : pieces) TRY(joined.Append(piece));
  return joined;
}

template <typename Char>
BasicString<Char> BasicString<Char>::Adopt(Char* text) {
  BasicString string;
  string.characters_ = Vector<Char>::Adopt(text, ViewOf(text).size() + 1);
  return string;
}

template <typename Char>
Result<void> BasicString<Char>::Reserve(size_t length) {
  if (length == SIZE_MAX) return Error(EFI_OUT_OF_RESOURCES);
  TRY(characters_.Reserve(length + 1));
  if (characters_.empty()) return characters_.Append(kNul);
  return {};
}

template <typename Char>
Result<void> BasicString<Char>::Assign(ViewType text) {
  // A longer text cannot be a view of this one, so growing leaves it intact.
  if (text.size() > size()) TRY(Resize(text.size()));
  if (!text.empty()) __builtin_memmove(data(), text.data(), text.size() * sizeof(Char));
  Truncate(text.size());
  return {};
}

template <typename Char>
Result<void> BasicString<Char>::Append(ViewType text) {
  if (text.empty()) return {};
  const size_t length = size();
  const size_t offset = reinterpret_cast<uintptr_t>(text.data()) - reinterpret_cast<uintptr_t>(data());
  const bool is_own = offset < length * sizeof(Char);
  TRY(Reserve(length + text.size()));
  const Char* source = is_own ? data() + offset / sizeof(Char) : text.data();
  characters_.Truncate(length);
  TRY(characters_.AppendAll({source, text.size()}));
  return characters_.Append(kNul);
}

template <typename Char>
Result<void> BasicString<Char>::Append(Char character, size_t count) {
  if (count > SIZE_MAX - size()) return Error(EFI_OUT_OF_RESOURCES);
  return Resize(size() + count, character);
}

template <typename Char>
Result<void> BasicString<Char>::Replace(size_t index, size_t count, ViewType text) {
  ASSERT(index <= size());
  if (count > size() - index) count = size() - index;
  TRY(Reserve(size() - count + text.size()));
  characters_.Erase(index, count);
  return characters_.InsertAll(index, text);
}

template <typename Char>
Result<void> BasicString<Char>::Resize(size_t length, Char fill) {
  if (length <= size()) {
    Truncate(length);
    return {};
  }
  const size_t start = size();
  TRY(characters_.Resize(length + 1));  // the new characters and the terminator are zero
  if (fill != kNul) std::fill(characters_.begin() + start, characters_.begin() + length, fill);
  return {};
}

template <typename Char>
void BasicString<Char>::Erase(size_t index, size_t count) {
  if (index < size()) characters_.Erase(index, count < size() - index ? count : size() - index);
}

template <typename Char>
void BasicString<Char>::Truncate(size_t length) {
  if (length >= size()) return;
  characters_.Truncate(length + 1);
  characters_.back() = kNul;
}

template <typename Char>
Result<Char*> BasicString<Char>::Release() {
  TRY(Reserve(0));
  return characters_.Release();
}

template class BasicString<CHAR16>;
template class BasicString<CHAR8>;
