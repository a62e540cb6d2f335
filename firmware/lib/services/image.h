// How an image starts and ends. Each image defines gImage:
//
//   constexpr Library kLibraries[] = {{HiiServicesConstructor}, {DisplayConstructor, DisplayDestructor}};
//   constinit const ImageDefinition gImage = {.libraries = kLibraries, .entry = Start, .unload = Stop};
//
// The debug UART and gImageHandle, gST, gBS and gRT are set up before the first of its libraries.
//
// Firmware that we didn't write may lack a piece that an image wants. What the image can do without, it looks for with
// FindProtocol and goes on without. What it can't, it asks for with RequireProtocol, or refuses with RefuseStart: the
// start then fails with a status, the UART (or the console, where the image has no UART) carries one line that names
// the missing piece, and the machine goes on.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/base/tables.h"
#include "lib/services/protocol.h"

struct Library {
  // A failure ends the image's start: the libraries constructed before it are destructed, and the image returns it.
  Result<void> (*constructor)() = nullptr;
  void (*destructor)() = nullptr;
};

struct ImageDefinition {
  // Constructed in this order, destructed in the reverse.
  std::span<const Library> libraries;
  // An application's libraries end with its entry function; a driver's when that fails, or when it is unloaded.
  bool is_application = false;
  Result<void> (*entry)();
  // Null for a driver that cannot be unloaded. When it fails, the driver stays.
  Result<void> (*unload)() = nullptr;
  // The oldest system table that the image accepts.
  UINT32 minimum_uefi_revision = 0;
};

extern const ImageDefinition gImage;

// For a library constructor or an entry function that can't go on without `piece` ("DPC protocol", say). Writes
// "<image> not started: the firmware has no <piece>" on the UART, or on the console without one, and returns the
// failure for the start to return.
Error RefuseStart(AsciiView piece, EFI_STATUS status = EFI_NOT_FOUND);

// The same for a reason that is no missing piece: "<image> not started: <reason>".
Error RefuseStartBecause(AsciiView reason, EFI_STATUS status);

// A protocol that the image can't start without, named as in RefuseStart's line.
template <typename Protocol>
Result<Protocol*> RequireProtocol(AsciiView piece, const EFI_GUID& guid = Protocol::kGuid) {
  Result<Protocol*> found = LocateProtocol<Protocol>(guid);
  if (!found && found.Status() == EFI_NOT_FOUND) return RefuseStart(piece);
  return found;
}

// On failure, every library constructed so far has been destructed again.
Result<void> CallLibraryConstructors(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);
void CallLibraryDestructors();

EFI_STATUS DriverImageEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);
EFI_STATUS EFIAPI DriverImageUnloadHandler(EFI_HANDLE image);
