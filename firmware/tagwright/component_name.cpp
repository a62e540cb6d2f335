#include "tagwright/component_name.h"

namespace tagwright {
namespace {

constexpr CHAR16 kDriverName[] = u"VLAN Configuration Driver";

}  // namespace

constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName(kDriverName);
constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2(kDriverName);

}  // namespace tagwright
