// Registers the tests' string packages, and prints what the firmware's database makes of them.

#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/hii/strings.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "tests/support/messages/messages.h"

namespace {

namespace msg = test::msg;

constexpr EFI_GUID kGuid = "7c1f0a52-96d3-4e1b-8a47-d25b3c60e9f4"_guid;

Result<void> Main() {
  const HiiRegistration handle = TRY(HiiInstallPackageList(kGuid, gImageHandle, {msg::kPackages}));
  ConsolePrint(u"%a\n", TRY(HiiSupportedLanguagesGet(handle)));
  TRY(HiiStringSet(handle, msg::kUntranslated, u"changed", "fr-FR"));
  const EFI_STRING_ID added = TRY(HiiStringSet(handle, 0, u"added", "en-US"));
  ConsolePrint(u"%d %s\n", added, TRY(HiiStringGet(handle, added, "en")));
  for (const AsciiView language : {"en", "fr"}) {
    for (const EFI_STRING_ID id : {msg::kGreeting, msg::kUntranslated}) {
      ConsolePrint(u"%s\n", TRY(HiiStringGet(handle, id, language)));
    }
  }
  return {};
}

constexpr Library kLibraries[] = {{HiiServicesConstructor}};

}  // namespace

constinit const ImageDefinition gImage = {.libraries = kLibraries, .is_application = true, .entry = Main};
