// How an image starts and ends. Each image defines gImage:
//
//   constexpr Library kLibraries[] = {{HiiServicesConstructor}, {DisplayConstructor, DisplayDestructor}};
//   constinit const ImageDefinition gImage = {.libraries = kLibraries, .entry = Start, .unload = Stop};
//
// The debug UART and gImageHandle, gST, gBS and gRT are set up before the first of its libraries.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/tables.h"

struct Library {
  // A failure is an assertion failure.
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

void CallLibraryConstructors(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);
void CallLibraryDestructors();

EFI_STATUS DriverImageEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);
EFI_STATUS EFIAPI DriverImageUnloadHandler(EFI_HANDLE image);
