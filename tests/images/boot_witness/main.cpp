// A loader that tells how the boot manager has started it. It then fails, unless its load options are "ok" (it returns
// with success) or "off" (it powers off).

#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/loaded_image.h"

namespace {

bool SystemTableIsSealed() {
  EFI_SYSTEM_TABLE table;
  __builtin_memcpy(&table, gST, sizeof table);
  table.Hdr.CRC32 = 0;
  UINT32 crc = 0;
  gBS->CalculateCrc32(&table, sizeof table, &crc);
  return crc == gST->Hdr.CRC32;
}

bool ConsolesMatchTheirHandles() {
  return FindProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>(gST->ConsoleInHandle) == gST->ConIn &&
         FindProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle) == gST->ConOut &&
         FindProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(gST->StandardErrorHandle) == gST->StdErr;
}

bool LanguageListIsLocked() {
  return DeleteVariable(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE).Status() == EFI_WRITE_PROTECTED;
}

Result<void> Testify() {
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  ASSERT(image->ParentHandle == nullptr);
  ASSERT(ViewOf(gST->FirmwareVendor) == u"Orvix");
  ASSERT(SystemTableIsSealed());
  ASSERT(ConsolesMatchTheirHandles());
  ASSERT(LanguageListIsLocked());

  const String words = TRY(StringFromBytes(BytesAt(image->LoadOptions, image->LoadOptionsSize)));
  const UINT16 current = TRY(ReadVariableAs<UINT16>(u"BootCurrent", EFI_GLOBAL_VARIABLE));
  ConsolePrint(u"\nbooted %04x: %s\n", current, words);
  if (words == u"off") gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return words == u"ok" ? EFI_SUCCESS : EFI_ABORTED;
}

}  // namespace

constinit const ImageDefinition gImage = {.libraries = {}, .is_application = true, .entry = Testify};
