// All that the boot maintenance manager's pages show, and the way from their storage back to the variables.
#pragma once

#include "bootvane/maintenance/console_menus.h"
#include "bootvane/maintenance/legacy_order.h"
#include "bootvane/maintenance/option_menu.h"

namespace bootvane {

struct TextMode {
  UINT16 number;
  UINTN columns;
  UINTN rows;
};

struct BmmMenus {
  static Result<BmmMenus> Load();

  // The storage as it stands for these menus, but for the time-out.
  BmmData Read() const;
  // Turns each difference into writes, and stops at the first that fails. Repeating it does no harm.
  Result<void> Write(const BmmData& before, const BmmData& after) const;

  OptionMenu boot_options;
  OptionMenu driver_options;
  ConsoleMenus consoles;
  LegacyMenu legacy[kLegacyTypes];
  Vector<TextMode> text_modes;
};

}  // namespace bootvane
