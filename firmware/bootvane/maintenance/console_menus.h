// The devices that could be consoles, the serial terminals, and the rewriting of ConIn, ConOut and ErrOut.
#pragma once

#include "bootvane/maintenance/terminals.h"

namespace bootvane {

// A snapshot, like an OptionMenu. Consoles are counted as in BmmData::ConsoleSelected.
class ConsoleMenus {
 public:
  static Result<ConsoleMenus> Load();

  // Terminals are not among them: the pages change a terminal's settings, but never which consoles it serves.
  std::span<const DevicePath> Devices(size_t console) const { return menus_[console].devices; }
  std::span<const Terminal> Terminals() const { return terminals_; }

  void Read(BmmData& data) const;
  // Rewrites the variables that the differences bear on. Instances that no page lists are kept.
  Result<void> Write(const BmmData& before, const BmmData& after) const;

 private:
  struct Menu {
    // What the console's variable holds.
    DevicePath in_use;
    Vector<DevicePath> devices;
  };

  static Result<Menu> BmmLoadConsoleMenu(size_t console);
  Result<DevicePath> NewPaths(size_t console, const BmmData& before, const BmmData& after) const;

  Menu menus_[kConsoleKinds];
  Vector<Terminal> terminals_;
};

}  // namespace bootvane
