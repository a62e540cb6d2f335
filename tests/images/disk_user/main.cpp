// Uses the iSCSI disk as a loader would:
//
//   DiskUser write N    fills its first N MiB so that each 64-bit word holds its own number
//   DiskUser check N    reads them back, 64 KiB at a time; EFI_CRC_ERROR for wrong data
//   DiskUser read N     only reads them
//   DiskUser table      prints the boot firmware table in hexadecimal

#include "lib/base/number.h"
#include "lib/base/text.h"
#include "lib/device_path/device_path.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/acpi.h"
#include "uefi/block_io.h"
#include "uefi/configuration_tables.h"
#include "uefi/loaded_image.h"

namespace {

Result<EFI_BLOCK_IO_PROTOCOL*> FindDisk() {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    if (TRY(DevPathOfHandle(handle)).Find<ISCSI_DEVICE_PATH>()) return HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
  }
  return Error(EFI_NOT_FOUND);
}

Result<void> Transfer(TextView mode, UINT64 size) {
  EFI_BLOCK_IO_PROTOCOL* disk = TRY(FindDisk());
  const size_t piece = mode == u"write" ? 1 << 20 : 1 << 16;
  auto words = TRY(Vector<UINT64>::WithSize(piece / sizeof(UINT64)));
  for (UINT64 offset = 0; offset < size; offset += piece) {
    const EFI_LBA block = offset / disk->Media->BlockSize;
    UINT64 number = offset / sizeof(UINT64);
    if (mode == u"write") {
      for (UINT64& word : words) word = number++;
      TRY(disk->WriteBlocks(disk, disk->Media->MediaId, block, piece, words.data()));
      continue;
    }
    TRY(disk->ReadBlocks(disk, disk->Media->MediaId, block, piece, words.data()));
    if (mode != u"check") continue;
    for (const UINT64 word : words) {
      if (word != number++) return EFI_CRC_ERROR;
    }
  }
  return disk->FlushBlocks(disk);
}

ByteSpan TableAt(UINTN address) {
  const auto* header = reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER*>(address);
  return BytesAt(header, header->Length);
}

Result<void> PrintTables() {
  const auto* root =
      static_cast<const EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER*>(FindConfigurationTable(EFI_ACPI_20_TABLE_GUID));
  for (ByteReader entries(TableAt(root->XsdtAddress).subspan(sizeof(EFI_ACPI_DESCRIPTION_HEADER))); !entries.AtEnd();) {
    ConsolePrint(u"table ");
    for (const UINT8 byte : TableAt(TRY(entries.Read<UINT64>()))) ConsolePrint(u"%02x", byte);
    ConsolePrint(u" ends\n");
  }
  return {};
}

Result<void> Main() {
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const String line = TRY(StringFromBytes(BytesAt(image->LoadOptions, image->LoadOptionsSize)));
  const auto [mode, mebibytes, has_size] = SplitOnce(SplitOnce(line, u' ').after, u' ');
  return has_size ? Transfer(mode, TRY(StrParseDecimal(mebibytes)) << 20) : PrintTables();
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
