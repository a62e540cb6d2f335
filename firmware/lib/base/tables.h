// The handle and the tables through which an image reaches the firmware. They are set before its entry function runs.
#pragma once

#include "uefi/boot_services.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"

inline constinit EFI_HANDLE gImageHandle = nullptr;
inline constinit EFI_SYSTEM_TABLE* gST = nullptr;
inline constinit EFI_BOOT_SERVICES* gBS = nullptr;
inline constinit EFI_RUNTIME_SERVICES* gRT = nullptr;

void BootServicesTableConstructor(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);
void RuntimeServicesTableConstructor(EFI_SYSTEM_TABLE* system_table);
