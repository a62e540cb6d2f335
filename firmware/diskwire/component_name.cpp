#include "diskwire/component_name.h"

#include "diskwire/nic.h"
#include "lib/base/format.h"
#include "lib/base/served.h"
#include "lib/services/driver_model.h"

namespace diskwire {
namespace {

// The caller borrows it until the next call.
constinit CHAR16 gChannelName[128] = {};

template <typename Protocol>
EFI_STATUS GetDriverName(const Protocol& self, const CHAR8* language, const CHAR16** name) {
  return GiveEnglishName(self, language, u"iSCSI Driver", name);
}

template <typename Protocol>
EFI_STATUS GetControllerName(const Protocol& self, EFI_HANDLE /*controller*/, EFI_HANDLE child, const CHAR8* language,
                             const CHAR16** name) {
  for (const IScsiNicPrivate* record : TRY(StartedNics())) {
    if (record->ChannelHandle() != child) continue;
    StrFormat(gChannelName, u"iSCSI IPv4 (MacString=%s)", TRY(MacStringOf(record->Nic())));
    return GiveEnglishName(self, language, gChannelName, name);
  }
  return EFI_UNSUPPORTED;
}

template <typename Protocol>
constexpr Protocol NamesIn(const CHAR8* languages) {
  return {Member<GetDriverName<Protocol>>::Call, Member<GetControllerName<Protocol>>::Call, languages};
}

}  // namespace

constinit EFI_COMPONENT_NAME_PROTOCOL gComponentName = NamesIn<EFI_COMPONENT_NAME_PROTOCOL>("eng");
constinit EFI_COMPONENT_NAME2_PROTOCOL gComponentName2 = NamesIn<EFI_COMPONENT_NAME2_PROTOCOL>("en");

}  // namespace diskwire
