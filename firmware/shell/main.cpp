// Shell.efi: the core, and the command sets that are linked into it.

#include "lib/base/scope.h"
#include "lib/hii/protocols.h"
#include "lib/services/image.h"
#include "shell/commands/boot/install1.h"
#include "shell/commands/console/level3.h"
#include "shell/commands/debug/debug1.h"
#include "shell/commands/driver/driver1.h"
#include "shell/commands/files/level2.h"
#include "shell/commands/network/network1.h"
#include "shell/commands/network/tftp/tftp.h"
#include "shell/commands/script/level1.h"
#include "shell/core/startup/shell_main.h"
#include "shell/core/state/build_settings.h"
#include "shell/core/state/commands.h"
#include "shell/handles/guid_names.h"

namespace shell {
namespace {

constexpr Library kLibraries[] = {
    {HiiServicesConstructor}, {.destructor = HandleParsingDestructor}, {CommandLibConstructor, CommandLibDestructor}};

// Of two commands of one name the first is kept, and "profiles" lists the sets in this order. bcfg is the debug set's,
// unless a build leaves that set out. They are destructed in the reverse order.
constexpr Library kCommandSets[] = {
    {Level2CommandsConstructor, Level2CommandsDestructor},
    {Level1CommandsConstructor, Level1CommandsDestructor},
    {Level3CommandsConstructor, Level3CommandsDestructor},
    {Driver1CommandsConstructor, Driver1CommandsDestructor},
    {Debug1CommandsConstructor, Debug1CommandsDestructor},
    {Install1CommandsConstructor, Install1CommandsDestructor},
    {Network1CommandsConstructor, Network1CommandsDestructor},
    {TftpCommandConstructor, TftpCommandDestructor},
};

// The sets need memory, so a failure of theirs ends the shell and does not stop the machine.
Result<void> Start() {
  size_t constructed = 0;
  const ScopeGuard destruct([&constructed] {
    while (constructed > 0) kCommandSets[--constructed].destructor();
  });
  for (; constructed < std::size(kCommandSets); ++constructed) TRY(kCommandSets[constructed].constructor());
  return ShellMain();
}

}  // namespace
}  // namespace shell

constinit const ImageDefinition gImage = {.libraries = shell::kLibraries,
                                          .is_application = true,
                                          .entry = shell::Start,
                                          .minimum_uefi_revision = shell::kShellMinimumUefiRevision};
