// Variables in unit tests, with their data as hexadecimal text.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "lib/services/variable.h"
#include "tests/support/firmware.h"
#include "tests/support/hex.h"

// Each test starts with an empty store.
class TestWithVariables : public testing::Test {
 protected:
  TestWithVariables() { board::AddDevice<board::Variables>(); }
  // Removes the device along with its variables, which is what empties the store for the next
  // test.
  ~TestWithVariables() override { RestartFirmware(); }
};

// Returns nothing because ASSERT_TRUE can only be used in a void function.
inline void PutVariable(const CHAR16* name, std::string_view hex, const EFI_GUID& vendor = EFI_GLOBAL_VARIABLE,
                        UINT32 attributes = kStoredRuntimeVariable) {
  // An old variable with other attributes would make the write fail, so it goes first. That there
  // may be none is no error.
  Ignore(DeleteVariable(name, vendor));
  ASSERT_TRUE(WriteVariable(name, vendor, attributes, FromHex(hex)));
}

// Any failure to read gives "missing", which can't be mistaken for data, as ToHex yields only
// hexadecimal digits.
inline std::string VariableAsHex(const CHAR16* name, const EFI_GUID& vendor = EFI_GLOBAL_VARIABLE) {
  const Result<Bytes> data = ReadVariable(name, vendor);
  return data ? ToHex(*data) : "missing";
}

// The vendor isn't part of the key: of two variables with the same name, the one listed later
// remains.
inline std::map<std::u16string, std::string> AllVariables() {
  std::map<std::u16string, std::string> all;
  for (const auto& [name, vendor] : *ListVariables()) all[name.CStr()] = VariableAsHex(name.CStr(), vendor);
  return all;
}

// While this lasts, writing or deleting the variable fails with EFI_WRITE_PROTECTED. One at a time.
class ProtectedVariable {
 public:
  explicit ProtectedVariable(TextView name) {
    // Set before the hook goes in, so that Refuse never compares with an older name.
    name_ = name;
    set_ = std::exchange(gRT->SetVariable, Refuse);
  }
  ProtectedVariable(const ProtectedVariable&) = delete;
  ProtectedVariable& operator=(const ProtectedVariable&) = delete;
  // Puts back the service that was found at the start, so anything else that hooks SetVariable
  // meanwhile must be gone by now.
  ~ProtectedVariable() { gRT->SetVariable = set_; }

 private:
  // Only the name is compared, so the variable is refused under every vendor. Other names go on to
  // the saved service.
  static EFI_STATUS EFIAPI Refuse(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN size,
                                  const void* data) {
    return name == name_ ? EFI_WRITE_PROTECTED : set_(name, vendor, attributes, size, data);
  }

  // Static because Refuse is called through a plain function pointer and gets no object.
  static inline TextView name_;
  static inline decltype(gRT->SetVariable) set_;
};
