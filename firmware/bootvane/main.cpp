// Bootvane is the boot manager. Its entry only offers its protocol; the firmware calls that once all drivers run.

#include "bootvane/flow/entry.h"
#include "bootvane/options/enumeration.h"
#include "lib/hii/protocols.h"
#include "lib/services/image.h"
#include "lib/services/platform.h"
#include "lib/services/processor.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

constinit EFI_BDS_ARCH_PROTOCOL gBds = {.Entry = BdsArchEntry};

Result<void> BdsDriverEntry() {
  TRY(InstallProtocol(nullptr, gBds)).Release();
  return {};
}

constexpr Library kLibraries[] = {
    {ProcessorLibConstructor},     {HiiServicesConstructor}, {ArchTimerConstructor},
    {DxeServicesTableConstructor}, {HobListConstructor},     {BootLibRegisterStrings},
};

}  // namespace
}  // namespace bootvane

constinit const ImageDefinition gImage = {.libraries = bootvane::kLibraries, .entry = bootvane::BdsDriverEntry};
