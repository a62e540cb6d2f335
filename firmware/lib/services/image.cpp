#include "lib/services/image.h"

#include "lib/base/debug.h"
#include "lib/base/format.h"
#include "uefi/console.h"
#include "uefi/loaded_image.h"

namespace {

// Whether RefuseStart has already said why this start fails.
constinit bool gStartRefusalTold = false;
// Whether the debug UART could be set up as the image started.
constinit bool gHasUart = false;

// A line that the image writes where it has no UART: the console is all that whoever started it can see.
void WriteToConsole(AsciiView text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console = gST->StdErr != nullptr ? gST->StdErr : gST->ConOut;
  if (console == nullptr) return;
  CHAR16 line[2 * kLongestDebugMessage + 1];
  size_t length = 0;
  for (const CHAR8 character : text) {
    if (character == '\n') line[length++] = u'\r';
    line[length++] = static_cast<CHAR16>(character);
  }
  line[length] = u'\0';
  console->OutputString(console, line);
}

// Says why the image doesn't start, on the UART or, without one, on the console.
void TellWhyNotStarted(AsciiView format, const auto&... arguments) {
  gStartRefusalTold = true;
  if (gHasUart) return DebugMessage(DBGLVL_ERROR, format, arguments...);
  CHAR8 text[kLongestDebugMessage + 1];
  WriteToConsole({text, AsciiStrFormat(text, format, arguments...)});
}

// Where a library can't be had for a reason that no RefuseStart named, the one line still says that the start failed.
Error StartFailed(EFI_STATUS status) {
  if (!gStartRefusalTold) TellWhyNotStarted("%a not started: %r\n", gModuleName, status);
  return Error(status);
}

void DestructFirst(size_t count) {
  for (size_t i = count; i-- > 0;) {
    if (gImage.libraries[i].destructor != nullptr) gImage.libraries[i].destructor();
  }
}

EFI_STATUS ApplicationEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  if (const Result<void> started = CallLibraryConstructors(image, system_table); !started) return started.Status();
  const EFI_STATUS status = gImage.entry().Status();
  CallLibraryDestructors();
  return status;
}

Result<void> InstallUnloadHandler(EFI_HANDLE image) {
  EFI_LOADED_IMAGE_PROTOCOL* const loaded_image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image));
  loaded_image->Unload = DriverImageUnloadHandler;
  return {};
}

}  // namespace

Error RefuseStart(AsciiView piece, EFI_STATUS status) {
  TellWhyNotStarted("%a not started: the firmware has no %a\n", gModuleName, piece);
  return Error(status);
}

Error RefuseStartBecause(AsciiView reason, EFI_STATUS status) {
  TellWhyNotStarted("%a not started: %a\n", gModuleName, reason);
  return Error(status);
}

Result<void> CallLibraryConstructors(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  BootServicesTableConstructor(image, system_table);
  RuntimeServicesTableConstructor(system_table);
  // Without a UART that answers, the image runs silent.
  gHasUart = DebugOutputConstructor().Ok();
  for (size_t i = 0; i < gImage.libraries.size(); ++i) {
    const Library& library = gImage.libraries[i];
    if (library.constructor == nullptr) continue;
    if (const Result<void> constructed = library.constructor(); !constructed) {
      DestructFirst(i);
      return StartFailed(constructed.Status());
    }
  }
  return {};
}

void CallLibraryDestructors() { DestructFirst(gImage.libraries.size()); }

EFI_STATUS DriverImageEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  if (const Result<void> started = CallLibraryConstructors(image, system_table); !started) return started.Status();
  if (gImage.unload != nullptr) {
    if (const Result<void> installed = InstallUnloadHandler(image); !installed) {
      CallLibraryDestructors();
      return StartFailed(installed.Status());
    }
  }
  // An entry function that fails says why itself, where it has something to say.
  const EFI_STATUS status = gImage.entry().Status();
  if (EFI_ERROR(status)) CallLibraryDestructors();
  return status;
}

EFI_STATUS EFIAPI DriverImageUnloadHandler(EFI_HANDLE /*image*/) {
  const EFI_STATUS status = gImage.unload().Status();
  if (!EFI_ERROR(status)) CallLibraryDestructors();
  return status;
}

extern "C" [[gnu::visibility("default")]] EFI_STATUS EFIAPI EfiMain(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  if (system_table->Hdr.Revision < gImage.minimum_uefi_revision) return EFI_INCOMPATIBLE_VERSION;
  return gImage.is_application ? ApplicationEntryPoint(image, system_table)
                               : DriverImageEntryPoint(image, system_table);
}
