// Variable services for unit tests and fuzz targets: while one of these lives, gRT serves its map.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/base/tables.h"

class FakeVariables {
 public:
  struct Variable {
    std::vector<uint8_t> data;
    UINT32 attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
    EFI_GUID vendor = EFI_GLOBAL_VARIABLE;

    bool operator==(const Variable&) const = default;
  };

  FakeVariables();
  FakeVariables(const FakeVariables&) = delete;
  FakeVariables& operator=(const FakeVariables&) = delete;
  ~FakeVariables();

  // A name serves one vendor at a time.
  std::map<std::u16string, Variable> stored;
  // Writing or deleting these fails with EFI_WRITE_PROTECTED.
  std::set<std::u16string> protected_names;

 private:
  EFI_RUNTIME_SERVICES services_{};
  EFI_RUNTIME_SERVICES* previous_;
};
