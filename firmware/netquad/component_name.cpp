#include "netquad/component_name.h"

#include "lib/base/format.h"
#include "lib/services/driver_model.h"
#include "netquad/service.h"

namespace netquad {
namespace {

// The caller borrows it until the next call.
constinit CHAR16 child_name[sizeof("IPv4 (SrcIP=255.255.255.255)")] = {};

template <typename Protocol>
EFI_STATUS GiveName(const Protocol& self, const CHAR8* language, const CHAR16* text, const CHAR16** name) {
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  const NAME_STRING_ENTRY table[] = {{"eng;en", text}};
  const auto codes =
      std::same_as<Protocol, EFI_COMPONENT_NAME_PROTOCOL> ? LanguageCodes::kIso639 : LanguageCodes::kRfc4646;
  *name = TRY(NameTableLookup(language, self.SupportedLanguages, table, codes));
  return EFI_SUCCESS;
}

template <typename Protocol>
EFI_STATUS EFIAPI GetDriverName(Protocol* self, const CHAR8* language, const CHAR16** name) {
  return GiveName(*self, language, u"IP4 Network Service Driver", name);
}

template <typename Protocol>
EFI_STATUS EFIAPI GetControllerName(Protocol* self, EFI_HANDLE controller, EFI_HANDLE handle, const CHAR8* language,
                                    const CHAR16** name) {
  if (handle == nullptr) return EFI_UNSUPPORTED;
  TRY(ChildHandleTest(controller, handle, EFI_MANAGED_NETWORK_PROTOCOL_GUID));
  const Ip4ChildInstance& child = Ip4ChildInstance::From(*TRY(HandleProtocol<EFI_IP4_PROTOCOL>(handle)));
  if (!Ip4ChildCheckUsable(child)) return GiveName(*self, language, u"IPv4 (Not started)", name);
  const auto [a, b, c, d] = child.Interface->Address.Wire().Addr;
  StrFormat(child_name, u"IPv4 (SrcIP=%d.%d.%d.%d)", a, b, c, d);
  return GiveName(*self, language, child_name, name);
}

}  // namespace

constinit EFI_COMPONENT_NAME_PROTOCOL gComponentName = {GetDriverName, GetControllerName, "eng"};
constinit EFI_COMPONENT_NAME2_PROTOCOL gComponentName2 = {GetDriverName, GetControllerName, "en"};

}  // namespace netquad
