// A mouse that reports, one by one, the EFI_SIMPLE_POINTER_STATE records of the global variable PointerScript. Its
// resolutions make 10 counts a cell of an 80x25 screen, either way.
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"

namespace {

constinit Bytes gScript;
constinit size_t gPlayed = 0;

EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* /*self*/, EFI_SIMPLE_POINTER_STATE* state) {
  if (gPlayed == gScript.size()) return EFI_NOT_READY;
  *state = TRY(ReadAt<EFI_SIMPLE_POINTER_STATE>(gScript, gPlayed));
  gPlayed += sizeof(*state);
  return EFI_SUCCESS;
}

constinit EFI_SIMPLE_POINTER_MODE gMode = {.ResolutionX = 16, .ResolutionY = 5, .LeftButton = true};
constinit EFI_SIMPLE_POINTER_PROTOCOL gPointer = {.GetState = GetState, .Mode = &gMode};

Result<void> Start() {
  gScript = TRY(ReadVariable(u"PointerScript", EFI_GLOBAL_VARIABLE));
  TRY(InstallProtocol(nullptr, gPointer)).Release();
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
