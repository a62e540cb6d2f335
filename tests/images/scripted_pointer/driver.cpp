// A mouse that reports, one by one, the EFI_SIMPLE_POINTER_STATE records of the global variable PointerScript. Its
// resolutions make 10 counts a cell of an 80x25 screen, either way.
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"

namespace {

constinit Bytes script;
constinit size_t played = 0;

EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* /*self*/, EFI_SIMPLE_POINTER_STATE* state) {
  if (played == script.size()) return EFI_NOT_READY;
  *state = TRY(ReadAt<EFI_SIMPLE_POINTER_STATE>(script, played));
  played += sizeof(*state);
  return EFI_SUCCESS;
}

constinit EFI_SIMPLE_POINTER_MODE mode = {.ResolutionX = 16, .ResolutionY = 5, .LeftButton = true};
constinit EFI_SIMPLE_POINTER_PROTOCOL pointer = {.GetState = GetState, .Mode = &mode};

Result<void> Start() {
  script = TRY(ReadVariable(u"PointerScript", EFI_GLOBAL_VARIABLE));
  TRY(InstallProtocol(nullptr, pointer)).Release();
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
