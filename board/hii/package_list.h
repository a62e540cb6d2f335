// A package list as the database keeps it.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "board/hii/string_package.h"

namespace board {

class PackageList {
 public:
  // Nothing if the list, or a string package in it, is malformed.
  static std::optional<PackageList> Decode(const EFI_HII_PACKAGE_LIST_HEADER& list);
  void EncodeTo(std::vector<UINT8>& bytes);

  // Takes the packages of `update` in place of its own of the same types.
  void Update(PackageList update);
  // Records the device path of the list's driver, unless the list brings one.
  void AddDevicePath(std::span<const UINT8> path);

  // `guid` counts only for a GUID package.
  bool Has(UINT8 type, const EFI_GUID* guid = nullptr) const;

  std::vector<StringPackage>& strings() { return strings_; }
  StringPackage* StringsIn(std::string_view language);
  // Ids are shared by all languages.
  size_t LastStringId() const;

 private:
  struct Package {
    UINT8 type;
    std::vector<UINT8> body;
  };

  EFI_GUID guid_{};
  std::vector<StringPackage> strings_;
  std::vector<Package> others_;
};

}  // namespace board
