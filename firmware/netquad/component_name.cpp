#include "netquad/component_name.h"

#include "lib/base/format.h"
#include "lib/base/served.h"
#include "lib/services/driver_model.h"
#include "netquad/child/child.h"

namespace netquad {
namespace {

// The caller borrows it until the next call.
constinit CHAR16 gChildName[sizeof("IPv4 (SrcIP=255.255.255.255)")] = {};

template <typename Protocol>
EFI_STATUS GetDriverName(const Protocol& self, const CHAR8* language, const CHAR16** name) {
  return GiveEnglishName(self, language, u"IP4 Network Service Driver", name);
}

template <typename Protocol>
EFI_STATUS GetControllerName(const Protocol& self, EFI_HANDLE controller, EFI_HANDLE handle, const CHAR8* language,
                             const CHAR16** name) {
  if (handle == nullptr) return EFI_UNSUPPORTED;
  TRY(ChildHandleTest(controller, handle, EFI_MANAGED_NETWORK_PROTOCOL_GUID));
  const Ip4ChildInstance& child = Ip4ChildInstance::From(*TRY(HandleProtocol<EFI_IP4_PROTOCOL>(handle)));
  if (!child.CheckUsable()) return GiveEnglishName(self, language, u"IPv4 (Not started)", name);
  const auto [a, b, c, d] = child.Interface->Address.Wire().Addr;
  StrFormat(gChildName, u"IPv4 (SrcIP=%d.%d.%d.%d)", a, b, c, d);
  return GiveEnglishName(self, language, gChildName, name);
}

template <typename Protocol>
constexpr Protocol NamesIn(const CHAR8* languages) {
  return {Member<GetDriverName<Protocol>>::Call, Member<GetControllerName<Protocol>>::Call, languages};
}

}  // namespace

constinit EFI_COMPONENT_NAME_PROTOCOL gComponentName = NamesIn<EFI_COMPONENT_NAME_PROTOCOL>("eng");
constinit EFI_COMPONENT_NAME2_PROTOCOL gComponentName2 = NamesIn<EFI_COMPONENT_NAME2_PROTOCOL>("en");

}  // namespace netquad
