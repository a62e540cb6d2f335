// Booting through the BIOS compatibility service, where a machine has one.
#pragma once

#include "lib/load_option/load_option.h"
#include "uefi/legacy_boot.h"

namespace bootvane {

// The variable holds a record for each type of device: the type (8 bits), a length that counts itself (16 bits), and
// 16-bit indices into the BBS table.
inline constexpr const CHAR16* kLegacyDevOrder = u"LegacyDevOrder";
inline constexpr EFI_GUID LEGACY_DEV_ORDER_VENDOR_GUID = "a56074db-65fe-45f7-bd21-2d2bdd8e9652"_guid;
// An index from here up marks a disabled device.
inline constexpr UINT16 kLegacyDeviceDisabled = 0xFF00;

// The indices of one type, as a view into the variable's bytes. EFI_NOT_FOUND if no whole record has the type.
Result<ByteSpan> FindLegacyDevOrder(ByteSpan variable, UINT16 device_type);

// The optional data of a legacy boot option.
struct [[gnu::packed]] LEGACY_BOOT_OPTION_BBS_DATA {
  BBS_TABLE entry;
  UINT16 index;
};

// Whether the option's path begins with a BBS node.
bool IsLegacyOption(const LoadOption& option);
// None if the optional data has another size.
std::optional<LEGACY_BOOT_OPTION_BBS_DATA> LegacyDataOf(const LoadOption& option);

// The service's own table. EFI_UNSUPPORTED if there is no service.
Result<std::span<BBS_TABLE>> LegacyBbsTable();

// Such as "Primary Master Harddisk", for the entry at `index` of the table.
Result<String> LegacyDeviceDescription(const BBS_TABLE& entry, size_t index);

// Puts the option's device first and the others in the order of BootOrder and LegacyDevOrder, and boots.
EFI_STATUS LegacyBootOption(const LoadOption& option);

}  // namespace bootvane
