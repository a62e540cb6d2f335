// Has smbiosview show its input as a table behind a 3.0 entry point. The input is the event log too: it lies at
// kLogAddress, in the only range of the memory map.

#include "board/core/pages.h"
#include "tests/fuzz/debug_command.h"
#include "uefi/configuration_tables.h"
#include "uefi/smbios.h"

namespace shell::debug1 {
extern const Command kSmbiosView;
}

namespace {

constexpr EFI_PHYSICAL_ADDRESS kLogAddress = 0x5000'0000;

EFI_STATUS EFIAPI GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN*, UINTN* stride, UINT32* version) {
  *stride = sizeof(*map);
  *version = EFI_MEMORY_DESCRIPTOR_VERSION;
  if (std::exchange(*size, sizeof(*map)) < sizeof(*map)) return EFI_BUFFER_TOO_SMALL;
  *map = {.PhysicalStart = kLogAddress, .NumberOfPages = 1};
  return EFI_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::span<uint8_t> log = [] {
    gBS->GetMemoryMap = GetMemoryMap;
    return board::TakePagesAt(EfiReservedMemoryType, EFI_PAGE_SIZE, kLogAddress);
  }();
  std::ranges::fill(log, 0);
  std::copy_n(data, std::min(size, log.size()), log.begin());

  SMBIOS_TABLE_3_0_ENTRY_POINT entry = {.AnchorString = {'_', 'S', 'M', '3', '_'},
                                        .MajorVersion = 3,
                                        .TableMaximumSize = static_cast<UINT32>(size),
                                        .TableAddress = reinterpret_cast<uintptr_t>(data)};
  gBS->InstallConfigurationTable(&SMBIOS3_TABLE_GUID, &entry);
  const std::u16string output = RunDebugCommand(shell::debug1::kSmbiosView, {u"smbiosview"});
  if (!output.contains(u"End-of-table") && !output.contains(u"table damaged")) std::abort();
  return 0;
}
