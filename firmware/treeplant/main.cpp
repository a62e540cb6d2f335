// Treeplant installs the device tree for the operating system, and gives the shell setfdt and dumpfdt.

#include "lib/base/debug.h"
#include "lib/base/scope.h"
#include "lib/hii/protocols.h"
#include "lib/services/image.h"
#include "lib/services/platform.h"
#include "lib/services/processor.h"
#include "lib/services/protocol.h"
#include "treeplant/commands.h"
#include "treeplant/installation.h"

namespace treeplant {
namespace {

constexpr bool kOffersSetfdt = true;
constexpr bool kOffersDumpfdt = true;

Result<InstalledProtocol> Publish(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL& command) {
  Result<InstalledProtocol> installed =
      *kCommands.strings != nullptr ? InstallProtocol(nullptr, command) : Error(EFI_LOAD_ERROR);
  if (!installed) {
    DebugMessage(DBGLVL_WARN, "Unable to install \"%s\" EFI Shell command - %r \n", command.CommandName,
                 installed.Status());
  }
  return installed;
}

// Both commands or neither: a driver whose entry fails is discarded, and must not leave one behind.
Result<void> PublishCommands() {
  Ignore(InstallCommandStrings(kCommands));
  ScopeGuard remove_strings([] { UninstallCommandStrings(kCommands); });
  InstalledProtocol setfdt = kOffersSetfdt ? TRY(Publish(gSetfdtDynamicCommand)) : InstalledProtocol();
  InstalledProtocol dumpfdt = kOffersDumpfdt ? TRY(Publish(gDumpfdtDynamicCommand)) : InstalledProtocol();
  setfdt.Release();
  dumpfdt.Release();
  remove_strings.Dismiss();
  return {};
}

Result<void> DeviceTreeDriverEntry() {
  const EFI_STATUS installed = FdtInstallFromSources().Status();
  return kOffersSetfdt || kOffersDumpfdt ? PublishCommands() : installed;
}

// The driver reads no hand-off block, and dispatches drivers only where the firmware can.
constexpr Library kLibraries[] = {
    {ProcessorLibConstructor},
    {HiiServicesConstructor},
    {DxeServicesTableLookup},
    {.destructor = ShellLibDestructor},
};

}  // namespace
}  // namespace treeplant

constinit const ImageDefinition gImage = {.libraries = treeplant::kLibraries,
                                          .entry = treeplant::DeviceTreeDriverEntry};
