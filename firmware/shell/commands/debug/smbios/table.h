// A checked view of an SMBIOS structure table, whichever entry point leads to it.
#pragma once

#include <optional>

#include "lib/base/bytes.h"
#include "uefi/smbios.h"

namespace shell::debug1::smbios {

// A formatted area of at least a header, and its strings.
class Structure {
 public:
  // The one that `rest` begins with, if all of it is there.
  static Result<Structure> Parse(ByteSpan rest);

  UINT8 Type() const { return bytes_[offsetof(EFI_SMBIOS_TABLE_HEADER, Type)]; }
  UINT16 Handle() const { return *ReadAt<UINT16>(bytes_, offsetof(EFI_SMBIOS_TABLE_HEADER, Handle)); }
  ByteSpan Formatted() const { return bytes_.first(bytes_[offsetof(EFI_SMBIOS_TABLE_HEADER, Length)]); }
  ByteSpan Whole() const { return bytes_; }

  // None for a field that lies beyond the formatted area.
  std::optional<UINT64> Number(size_t offset, size_t size = 1) const;
  UINT64 NumberOrZero(size_t offset, size_t size = 1) const { return Number(offset, size).value_or(0); }
  // They count from 1.
  std::optional<AsciiView> SmbiosStringAt(size_t number) const;

 private:
  explicit Structure(ByteSpan bytes) : bytes_(bytes) {}

  ByteSpan bytes_;
};

constexpr UINT16 Version(UINT8 major, UINT8 minor) { return major << 8 | minor; }

struct Table {
  UINT16 version;
  Vector<Structure> structures;
  // How many there should be. A 2.x entry point may state more or fewer than there are.
  size_t count = 0;
  // The walk ended early, at something that is no structure.
  bool is_cut_short = false;
};

// Both walk the table once and read nothing beyond the size that the entry point states. EFI_VOLUME_CORRUPTED for a
// wrong anchor, and for a 3.0 table that does not reach its end-of-table structure.
Result<Table> ReadTable(const SMBIOS_TABLE_ENTRY_POINT& entry);
Result<Table> ReadTable(const SMBIOS_TABLE_3_0_ENTRY_POINT& entry);

template <size_t kSize>
AsciiView AnchorText(const UINT8 (&anchor)[kSize]) {
  return {reinterpret_cast<const CHAR8*>(anchor), kSize};
}

}  // namespace shell::debug1::smbios
