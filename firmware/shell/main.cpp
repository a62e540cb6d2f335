// Shell.efi: the core, and the command sets that are linked into it.

#include "lib/hii/protocols.h"
#include "lib/services/image.h"
#include "shell/commands/console/level3.h"
#include "shell/commands/files/level2.h"
#include "shell/commands/script/level1.h"
#include "shell/core/startup/shell_main.h"
#include "shell/core/state/build_settings.h"
#include "shell/core/state/commands.h"

namespace shell {
namespace {

// Of two commands of one name the first is kept, and "profiles" lists the sets in this order.
constexpr Library kLibraries[] = {
    {HiiServicesConstructor},
    {CommandLibConstructor, CommandLibDestructor},
    {Level2CommandsConstructor, Level2CommandsDestructor},
    {Level1CommandsConstructor, Level1CommandsDestructor},
    {Level3CommandsConstructor, Level3CommandsDestructor},
};

}  // namespace
}  // namespace shell

constinit const ImageDefinition gImage = {.libraries = shell::kLibraries,
                                          .is_application = true,
                                          .entry = shell::ShellMain,
                                          .minimum_uefi_revision = shell::ShellMinimumUefiRevision};
