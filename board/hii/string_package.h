// One language's strings, decoded from a string package so that any of them is found at once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/hii.h"

namespace board {

class StringPackage {
 public:
  // An empty package, but for the language's own name as string 1.
  StringPackage(std::string_view language, std::u16string_view language_name);

  // Nothing if the package is malformed.
  static std::optional<StringPackage> Decode(std::span<const UINT8> package);

  // The package as it was given or, once a string has changed, in plain UCS-2 blocks without fonts.
  const std::vector<UINT8>& Encoded();

  std::string_view PrimaryLanguage() const;
  std::string_view SecondaryLanguages() const;
  size_t LastId() const { return strings_.size(); }

  // Null if there is no such string.
  const std::u16string* Find(EFI_STRING_ID id) const;
  void Set(EFI_STRING_ID id, std::u16string_view text);

 private:
  class Reader;

  StringPackage() = default;
  bool DecodeBlock(UINT8 type, Reader& reader);

  std::string languages_;
  EFI_STRING_ID language_name_ = 1;
  std::vector<std::optional<std::u16string>> strings_;  // by id - 1
  std::vector<UINT8> encoded_;                          // empty when stale
};

}  // namespace board
