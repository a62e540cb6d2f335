// The ACPI root tables, below 4 GiB, and the protocol by which images add tables. The board has none of its own.
#pragma once

#include <map>

#include "board/core/device.h"
#include "lib/base/pool.h"
#include "lib/base/served.h"
#include "uefi/acpi.h"

namespace board {

class Acpi final : public Device {
 public:
  Acpi();

  void PowerOn() override;
  void PowerOff() override;

 private:
  Result<void> Install(const void* table, UINTN size, UINTN* key);
  Result<void> Uninstall(UINTN key);
  void WriteRootTables() const;

  Served<EFI_ACPI_TABLE_PROTOCOL, Acpi> protocol_;
  Pages root_;
  std::map<UINTN, Pages> tables_;
  UINTN last_key_ = 0;
};

}  // namespace board
