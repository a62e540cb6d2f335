// The SMBIOS structures, published through the configuration table and for reading through the SMBIOS protocol.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/core/device.h"
#include "lib/base/result.h"
#include "lib/base/served.h"
#include "uefi/smbios.h"

namespace board {

struct SmbiosTables {
  // Their addresses and checksums are filled in at power-on.
  std::optional<SMBIOS_TABLE_ENTRY_POINT> entry_32;
  std::optional<SMBIOS_TABLE_3_0_ENTRY_POINT> entry_64;
  std::vector<UINT8> structures;
  // Unless it is empty, the event log structure is pointed at a copy of this.
  std::vector<UINT8> event_log;
};

// A small machine, behind both entry points.
SmbiosTables BuiltInSmbios();

// The tables of a file of `dmidecode --dump-bin`, damage and all, in which the table's address is its offset.
// EFI_LOAD_ERROR for a file without an entry point.
Result<SmbiosTables> ParseSmbiosDump(std::span<const UINT8> file);

// Those of a file of `dmidecode --dump-bin`, damage and all, or the built-in ones for an empty path. A file without an
// entry point ends the process.
SmbiosTables LoadSmbios(const std::string& path);

class Smbios final : public Device {
 public:
  explicit Smbios(SmbiosTables tables);

  void PowerOn() override;

 private:
  EFI_STATUS GetNext(EFI_SMBIOS_HANDLE* handle, const EFI_SMBIOS_TYPE* type, EFI_SMBIOS_TABLE_HEADER** record,
                     EFI_HANDLE* producer);

  SmbiosTables tables_;
  std::vector<EFI_SMBIOS_TABLE_HEADER*> records_;
  Served<EFI_SMBIOS_PROTOCOL, Smbios> protocol_{{.GetNext = Member<&Smbios::GetNext>::Call}, this};
};

}  // namespace board
