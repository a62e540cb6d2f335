#include "tagwright/component_name.h"

#include <gtest/gtest.h>

#include "lib/base/string.h"

namespace tagwright {
namespace {

TEST(ComponentName, TheDriverIsNamedInEnglishOnlyAndItsControllersNotAtAll) {
  const CHAR16* name = nullptr;
  EXPECT_EQ(gComponentName.GetDriverName(&gComponentName, "eng", &name), EFI_SUCCESS);
  EXPECT_EQ(TextView(name), u"VLAN Configuration Driver");
  name = nullptr;
  EXPECT_EQ(gComponentName2.GetDriverName(&gComponentName2, "en", &name), EFI_SUCCESS);
  EXPECT_EQ(TextView(name), u"VLAN Configuration Driver");
  EXPECT_EQ(gComponentName2.GetDriverName(&gComponentName2, "eng", &name), EFI_UNSUPPORTED);
  EXPECT_EQ(gComponentName.GetDriverName(&gComponentName, "fra", &name), EFI_UNSUPPORTED);
  EXPECT_EQ(gComponentName2.GetControllerName(&gComponentName2, nullptr, nullptr, "en", &name), EFI_UNSUPPORTED);
}

}  // namespace
}  // namespace tagwright
