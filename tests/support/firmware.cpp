#include "tests/support/firmware.h"

#include <cstdlib>

#include "lib/base/tables.h"

void StartFirmware() {
  static EFI_BOOT_SERVICES services = {
      .AllocatePool =
          [](EFI_MEMORY_TYPE, UINTN size, void** buffer) EFIAPI {
            *buffer = std::malloc(size);
            return *buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
          },
      .FreePool =
          [](void* buffer) EFIAPI {
            std::free(buffer);
            return EFI_SUCCESS;
          },
  };
  static EFI_SYSTEM_TABLE table = {.BootServices = &services};
  gST = &table;
  gBS = &services;
}
