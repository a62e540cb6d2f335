/*
 * Names the driver and its children in English: a child's handle is checked, turned into its
 * instance and described by the address of its interface, in one buffer that each addressed
 * child's name overwrites.
 */
#include "netquad/component_name.h"

#include "lib/base/format.h"
#include "netquad/child/child.h"

namespace netquad {
namespace {

// The caller borrows it until the next call.
constinit CHAR16 gChildName[sizeof("IPv4 (SrcIP=255.255.255.255)")] = {};

Result<const CHAR16*> ChildName(EFI_HANDLE controller, EFI_HANDLE handle) {
  if (handle == nullptr) return Error(EFI_UNSUPPORTED);
  TRY(ChildHandleTest(controller, handle, EFI_MANAGED_NETWORK_PROTOCOL_GUID));
  const Ip4ChildInstance& child = Ip4ChildInstance::From(*TRY(HandleProtocol<EFI_IP4_PROTOCOL>(handle)));
  if (!child.CheckUsable()) return u"IPv4 (Not started)";
  const auto [a, b, c, d] = child.Interface->Address.Wire().Addr;
  // Four three-digit numbers make the longest text, which is the one that sizes the buffer.
  StrFormat(gChildName, u"IPv4 (SrcIP=%d.%d.%d.%d)", a, b, c, d);
  return gChildName;
}

constexpr CHAR16 kDriverName[] = u"IP4 Network Service Driver";

}  // namespace

constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName(kDriverName, ChildName);
constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2(kDriverName, ChildName);

}  // namespace netquad
