#include "lib/arch/boot_file.h"

#include "uefi/pe_image.h"

const UINT16 kNativeImageMachine = EFI_IMAGE_MACHINE_AARCH64;
const CHAR16 kRemovableMediaFile[] = u"\\EFI\\BOOT\\BOOTAA64.EFI";
