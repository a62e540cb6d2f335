// Shows the board's configuration values as the images that use them see them. Given a word, it makes that the list
// of device-tree paths instead.

#include "lib/base/format.h"
#include "lib/device_path/text.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/image.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "uefi/shell.h"

namespace {

constexpr UINTN kDeviceTreePaths = 1;
constexpr UINTN kBootState = 3;

Result<void> SetTreePaths(TextView paths) {
  Bytes text;
  TRY(AppendBytes(text, paths, u'\0'));
  UINTN size = text.size();
  return PcdLibGetProtocol().SetPtr(kDeviceTreePaths, &size, text.data());
}

Result<void> Show() {
  const auto* parameters = HandleProtocol<EFI_SHELL_PARAMETERS_PROTOCOL>(gImageHandle).ValueOr(nullptr);
  if (parameters != nullptr && parameters->Argc > 1) return SetTreePaths(parameters->Argv[1]);

  const DevicePath tree =
      TRY(DevPathParseText(static_cast<const CHAR16*>(PcdLibGetProtocol().GetPtr(kDeviceTreePaths))));
  const bool is_on_volume = tree.StartsWith(TRY(DevPathOfHandle(FvHandleOfImage(gImageHandle))));
  const bool before = PcdLibGetBoolean(kBootState);
  TRY(PcdLibSetBoolean(kBootState, false));

  const String text = TRY(Format(u"tree: %s\nin this volume: %d\nboot state: %d, then %d\n",
                                 TRY(DevPathRenderText(tree)), is_on_volume, before, PcdLibGetBoolean(kBootState)));
  return gST->ConOut->OutputString(gST->ConOut, text.CStr());
}

}  // namespace

constinit const ImageDefinition gImage = {.libraries = {}, .is_application = true, .entry = Show};
