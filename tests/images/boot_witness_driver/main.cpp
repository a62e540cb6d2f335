// A driver that shows its load options.

#include "lib/base/bytes.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"

namespace {

Result<void> Testify() {
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  ConsolePrint(u"driver: %s\n", TRY(StringFromBytes(BytesAt(image->LoadOptions, image->LoadOptionsSize))));
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.libraries = {}, .entry = Testify};
