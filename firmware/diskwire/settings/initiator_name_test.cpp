/*
 * Drives the protocol through gInitiatorName and compares the stored variable, as hexadecimal
 * text, with what was passed in. One name is stored first, and the refused ones must then leave it
 * unchanged.
 */
#include "diskwire/settings/initiator_name.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/variables.h"

namespace diskwire {
namespace {

class InitiatorName : public TestWithVariables {
 protected:
  // The name with its terminator, as the protocol takes it.
  static EFI_STATUS Set(std::string& name, UINTN size) {
    return gInitiatorName.Set(&gInitiatorName, &size, name.data());
  }
  // Works on its own copy, so the lower case is lost to the caller. The size includes the
  // terminator that std::string keeps behind its characters.
  static EFI_STATUS Set(std::string name) { return Set(name, name.size() + 1); }

  static std::string Stored() { return VariableAsHex(u"I_NAME", EFI_ISCSI_INITIATOR_NAME_PROTOCOL_GUID); }
  static std::string WithTerminator(const std::string& name) {
    return ToHex({reinterpret_cast<const UINT8*>(name.c_str()), name.size() + 1});
  }
};

TEST_F(InitiatorName, IsStoredInLowerCaseAndOnlyInTheIqnForm) {
  UINTN size = 64;
  char buffer[64];
  EXPECT_EQ(gInitiatorName.Get(&gInitiatorName, &size, buffer), EFI_NOT_FOUND);

  std::string typed = "IQN.2026-01.Test:Board";
  ASSERT_EQ(Set(typed, typed.size() + 1), EFI_SUCCESS);
  EXPECT_EQ(typed, "iqn.2026-01.test:board");
  EXPECT_EQ(Stored(), WithTerminator(typed));

  // The empty name has size 1 with its terminator, so it gets past the size check and fails for
  // want of "iqn.".
  for (const char* name : {"iqn.a b", "iqn.a_b", "iqn.a\xE9", "eui.0123456789abcdef", "iqn", ""}) {
    EXPECT_EQ(Set(name), EFI_PROTOCOL_ERROR) << name;
  }
  std::string unterminated = "iqn.abc";
  EXPECT_EQ(Set(unterminated, unterminated.size()), EFI_INVALID_PARAMETER);
  std::string long_name = "iqn." + std::string(250, 'a');
  // One byte over the limit; the call puts the limit itself, 224, in its place.
  size = 225;
  EXPECT_EQ(gInitiatorName.Set(&gInitiatorName, &size, long_name.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(size, 224U);
  EXPECT_EQ(Set(long_name, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Stored(), WithTerminator(typed));

  size = 4;
  EXPECT_EQ(gInitiatorName.Get(&gInitiatorName, &size, buffer), EFI_BUFFER_TOO_SMALL);
  // The size comes back as the one needed: 23 bytes for the 22 characters and the terminator.
  EXPECT_EQ(size, typed.size() + 1);
  EXPECT_EQ(gInitiatorName.Get(&gInitiatorName, &size, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace diskwire
