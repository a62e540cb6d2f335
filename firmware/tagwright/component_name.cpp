#include "tagwright/component_name.h"

#include "lib/services/driver_model.h"

namespace tagwright {
namespace {

template <typename Protocol>
EFI_STATUS EFIAPI GetDriverName(Protocol* self, const CHAR8* language, const CHAR16** name) {
  return GiveEnglishName(*self, language, u"VLAN Configuration Driver", name);
}

template <typename Protocol>
EFI_STATUS EFIAPI GetControllerName(Protocol* /*self*/, EFI_HANDLE /*controller*/, EFI_HANDLE /*child*/,
                                    const CHAR8* /*language*/, const CHAR16** /*name*/) {
  return EFI_UNSUPPORTED;
}

}  // namespace

constinit EFI_COMPONENT_NAME_PROTOCOL gComponentName = {GetDriverName, GetControllerName, "eng"};
constinit EFI_COMPONENT_NAME2_PROTOCOL gComponentName2 = {GetDriverName, GetControllerName, "en"};

}  // namespace tagwright
