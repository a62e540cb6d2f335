#include "diskwire/component_name.h"

#include "diskwire/nic.h"
#include "lib/base/format.h"

namespace diskwire {
namespace {

// The caller borrows it until the next call.
constinit CHAR16 gChannelName[128] = {};

Result<const CHAR16*> ChannelName(EFI_HANDLE /*controller*/, EFI_HANDLE child) {
  for (const IScsiNicPrivate* record : TRY(StartedNics())) {
    if (record->ChannelHandle() != child) continue;
    StrFormat(gChannelName, u"iSCSI IPv4 (MacString=%s)", TRY(MacStringOf(record->Nic())));
    return gChannelName;
  }
  return Error(EFI_UNSUPPORTED);
}

constexpr CHAR16 kDriverName[] = u"iSCSI Driver";

}  // namespace

constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName(kDriverName, ChannelName);
constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2(kDriverName, ChannelName);

}  // namespace diskwire
