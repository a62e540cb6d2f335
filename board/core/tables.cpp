/*
 * Builds the system, boot-services and runtime-services tables in one block of pages and
 * implements the boot services that belong with them. StartTables must run first, since it sets
 * gTables, through which the tables are reached. Each header carries a checksum over its whole
 * table, so a change to a sealed table calls for sealing it again, as InstallConfigurationTable
 * and ExitBootServices do.
 */
#include "board/core/tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "board/core/account.h"
#include "board/core/events.h"
#include "board/core/pages.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr UINT32 kFirmwareRevision = 0x00010000;
constexpr size_t kMostConfigurationTables = 128;

// In RAM, where the shell's memory commands can look at them.
struct Tables {
  EFI_SYSTEM_TABLE system{};
  EFI_RUNTIME_SERVICES runtime{};
  EFI_BOOT_SERVICES boot{};
  CHAR16 vendor[6] = u"Orvix";
  EFI_CONFIGURATION_TABLE configuration[kMostConfigurationTables]{};
};
Tables* gTables = nullptr;
std::optional<UINT64> gMonotonicCount;

// Table k gives the remainder of a byte followed by k zero bytes, so that eight bytes go through at once: the shell
// seals the system table again each time that it redirects a line's output.
constexpr auto kCrcTables = [] {
  constexpr uint32_t kReversedPolynomial = 0xEDB88320;
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t byte = 0; byte < tables[0].size(); ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ ((crc & 1) != 0 ? kReversedPolynomial : 0);
    tables[0][byte] = crc;
  }
  // Appending one more zero byte to a remainder in table k - 1 gives the one in table k.
  for (size_t k = 1; k < tables.size(); ++k) {
    for (size_t byte = 0; byte < tables[k].size(); ++byte) {
      tables[k][byte] = tables[k - 1][byte] >> 8 ^ tables[0][tables[k - 1][byte] & 0xFF];
    }
  }
  return tables;
}();

EFI_STATUS EFIAPI InstallConfigurationTable(const EFI_GUID* guid, void* table) {
  CheckTpl(TPL_NOTIFY, "InstallConfigurationTable");
  if (guid == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_GUID name = *guid;  // `guid` may point into the list.
  UINTN& count = gTables->system.NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* const end = gTables->configuration + count;
  // If no entry matches, `entry` equals `end`. A full list of 128 therefore still allows
  // replacement and removal; only an addition fails.
  EFI_CONFIGURATION_TABLE* const entry =
      std::ranges::find(gTables->configuration, end, name, &EFI_CONFIGURATION_TABLE::VendorGuid);

  if (table == nullptr) {
    if (entry == end) return EFI_NOT_FOUND;
    std::shift_left(entry, end, 1);
    --count;
  } else {
    if (entry == std::end(gTables->configuration)) return EFI_OUT_OF_RESOURCES;
    // A table in pages is there for the operating system, and outlives the image that made it.
    TransferPages(table, BoardAccount());
    *entry = {name, table};
    if (entry == end) ++count;
  }
  // The number of entries is part of the system table and so of its checksum; the entries
  // themselves are not.
  SealTable(gTables->system.Hdr);
  SignalGroup(name);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExitBootServices(EFI_HANDLE /*image*/, UINTN map_key) {
  if (map_key != MemoryMapKey()) return EFI_INVALID_PARAMETER;
  // The group has to be signalled while events still work, so HaltEvents comes after.
  SignalGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  HaltEvents();
  EFI_SYSTEM_TABLE& system = gTables->system;
  system.ConsoleInHandle = system.ConsoleOutHandle = system.StandardErrorHandle = nullptr;
  system.ConIn = nullptr;
  system.ConOut = system.StdErr = nullptr;
  system.BootServices = nullptr;
  SealTable(system.Hdr);
  return EFI_SUCCESS;
}

// The high half comes from the runtime services, which keep it across resets.
EFI_STATUS EFIAPI GetNextMonotonicCount(UINT64* count) {
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  if (!gMonotonicCount) {
    UINT32 high = 0;
    const auto next_high = gTables->runtime.GetNextHighMonotonicCount;
    // A failure leaves gMonotonicCount unset, so the next call tries again. If the service is
    // absent, the high half is 0.
    if (next_high != nullptr && EFI_ERROR(next_high(&high))) return EFI_DEVICE_ERROR;
    gMonotonicCount = UINT64{high} << 32;
  }
  *count = (*gMonotonicCount)++;
  // With a high half of 3, the last count given out is 0x3FFFFFFFF, and the low half is then 0.
  // Dropping the count makes the next call fetch a new high half. Simply carrying into 4 would use
  // a half that the runtime services had not recorded, and a reset could hand it out again.
  if (static_cast<UINT32>(*gMonotonicCount) == 0) gMonotonicCount.reset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CalculateCrc32(const void* data, UINTN size, UINT32* crc) {
  if (data == nullptr || size == 0 || crc == nullptr) return EFI_INVALID_PARAMETER;
  *crc = Crc32({static_cast<const uint8_t*>(data), size});
  return EFI_SUCCESS;
}

void EFIAPI CopyMemory(void* destination, const void* source, UINTN size) {
  // memmove copes with overlap, but a null pointer is undefined for it even with zero bytes, hence
  // the test.
  if (size != 0) std::memmove(destination, source, size);
}

void EFIAPI FillMemory(void* buffer, UINTN size, UINT8 value) {
  if (size != 0) std::memset(buffer, value, size);
}

}  // namespace

void StartTables(const EFI_BOOT_SERVICES& services) {
  // Runtime-services data stays in place after boot services end, as the system and runtime tables
  // must.
  gTables = new (TakePages(EfiRuntimeServicesData, sizeof(Tables)).data()) Tables;
  gMonotonicCount.reset();
  gST = &gTables->system;
  gBS = &gTables->boot;
  gRT = &gTables->runtime;

  *gBS = services;
  // This follows the copy of `services`, which would otherwise overwrite it. The size spans the
  // whole table, because SealTable takes it as the length to sum.
  gBS->Hdr = {EFI_BOOT_SERVICES_SIGNATURE, EFI_BOOT_SERVICES_REVISION, sizeof(*gBS), 0, 0};
  gBS->InstallConfigurationTable = InstallConfigurationTable;
  gBS->ExitBootServices = ExitBootServices;
  gBS->GetNextMonotonicCount = GetNextMonotonicCount;
  gBS->CalculateCrc32 = CalculateCrc32;
  gBS->CopyMem = CopyMemory;
  gBS->SetMem = FillMemory;

  gRT->Hdr = {EFI_RUNTIME_SERVICES_SIGNATURE, EFI_RUNTIME_SERVICES_REVISION, sizeof(*gRT), 0, 0};

  gST->Hdr = {EFI_SYSTEM_TABLE_SIGNATURE, EFI_SYSTEM_TABLE_REVISION, sizeof(*gST), 0, 0};
  gST->FirmwareVendor = gTables->vendor;
  gST->FirmwareRevision = kFirmwareRevision;
  gST->RuntimeServices = gRT;
  gST->BootServices = gBS;
  gST->ConfigurationTable = gTables->configuration;
}

void SealTable(EFI_TABLE_HEADER& header) {
  // The checksum is defined with this field at zero; a value left from the last sealing would
  // change the result.
  header.CRC32 = 0;
  header.CRC32 = Crc32({reinterpret_cast<const uint8_t*>(&header), header.HeaderSize});
}

void SealSystemTables() {
  for (EFI_TABLE_HEADER* header : {&gTables->system.Hdr, &gTables->boot.Hdr, &gTables->runtime.Hdr}) SealTable(*header);
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  const auto& t = kCrcTables;
  const auto word = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) | uint32_t{bytes[at + 3]} << 24;
  };
  uint32_t crc = UINT32_MAX;
  size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) {
    // The running remainder affects only the first four bytes. The first of the eight has seven
    // bytes after it and uses t[7]; the last has none and uses t[0].
    const uint32_t low = word(i) ^ crc;
    const uint32_t high = word(i + 4);
    crc = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
          t[2][high >> 8 & 0xFF] ^ t[1][high >> 16 & 0xFF] ^ t[0][high >> 24];
  }
  for (; i < bytes.size(); ++i) crc = crc >> 8 ^ t[0][(crc ^ bytes[i]) & 0xFF];
  // Empty input gives 0, as both loops are skipped and ~UINT32_MAX is 0.
  return ~crc;
}

}  // namespace board
