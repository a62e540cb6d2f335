// A driver that prints each step of its life and holds one of everything that it must give back. Its load options may
// be "fail", for an entry that fails, or "stubborn", to refuse the first unload.
#include "lib/services/console.h"
#include "lib/services/helpers.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"

namespace {

constexpr EFI_GUID kMarkerGuid = "6d0c7a52-1f3e-4b89-a6d4-90e2c85b17f3"_guid;

constinit String gName;
constinit Event gEvent;
constinit InstalledProtocol gMarker;
constinit bool gIsStubborn = false;

Result<void> ConstructName() {
  ConsolePrint(u"construct name\n");
  return gName.Assign(u"sample");
}

void DestructName() {
  ConsolePrint(u"destruct name\n");
  gName = {};
}

Result<void> ConstructEvent() {
  ConsolePrint(u"construct event of %s\n", gName);
  gEvent = TRY(CreateReadyToBootEvent());
  return {};
}

void DestructEvent() {
  ConsolePrint(u"destruct event of %s\n", gName);
  gEvent.Close();
}

Result<void> Start() {
  ConsolePrint(u"entry\n");
  const auto* self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const String options = TRY(StringFromBytes(BytesAt(self->LoadOptions, self->LoadOptionsSize)));
  if (options == u"fail") return Error(EFI_ABORTED);
  gIsStubborn = options == u"stubborn";
  gMarker = TRY(InstalledProtocol::Install(nullptr, kMarkerGuid, &gName));
  return {};
}

Result<void> Stop() {
  ConsolePrint(u"unload\n");
  if (std::exchange(gIsStubborn, false)) return Error(EFI_ACCESS_DENIED);
  return gMarker.Uninstall();
}

constexpr Library kLibraries[] = {
    {ConstructName, DestructName}, {UefiHelperLibConstructor}, {ConstructEvent, DestructEvent}};

}  // namespace

constinit const ImageDefinition gImage = {.libraries = kLibraries, .entry = Start, .unload = Stop};
