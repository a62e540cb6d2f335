#include "lib/base/tables.h"

#include "lib/base/assert.h"

void BootServicesTableConstructor(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  gImageHandle = image;
  ASSERT(gImageHandle != nullptr);
  gST = system_table;
  ASSERT(gST != nullptr);
  gBS = system_table->BootServices;
  ASSERT(gBS != nullptr);
}

void RuntimeServicesTableConstructor(EFI_SYSTEM_TABLE* system_table) {
  gRT = system_table->RuntimeServices;
  ASSERT(gRT != nullptr);
}
