#include "bootvane/maintenance/console_menus.h"

#include "bootvane/devices/consoles.h"
#include "lib/load_option/numbered_variable.h"
#include "lib/services/variable.h"

namespace bootvane {
namespace {

constexpr struct {
  const CHAR16* in_use;
  const CHAR16* possible;
} kVariables[kConsoleKinds] = {{u"ConIn", u"ConInDev"}, {u"ConOut", u"ConOutDev"}, {u"ErrOut", u"ErrOutDev"}};

// A variable that is missing or damaged names no device.
Result<DevicePath> ReadPaths(const CHAR16* name) {
  Result<DevicePath> paths = ReadPathVariable(name, EFI_GLOBAL_VARIABLE);
  if (paths.Status() == EFI_NOT_FOUND || paths.Status() == EFI_INVALID_PARAMETER) return DevicePath();
  return paths;
}

bool IsServedBy(DeviceNodes paths, const Terminal& terminal) {
  for (const DeviceNodes instance : paths.Instances()) {
    if (terminal.Serves(instance)) return true;
  }
  return false;
}

}  // namespace

Result<ConsoleMenus::Menu> ConsoleMenus::BmmLoadConsoleMenu(size_t console) {
  Menu menu = {TRY(ReadPaths(kVariables[console].in_use)), {}};
  const DevicePath possible = TRY(ReadPaths(kVariables[console].possible));
  for (const DeviceNodes instance : possible.Instances()) {
    if (instance.empty() || IsTerminalDevicePath(instance) || menu.devices.size() == kListPlaces) continue;
    TRY(menu.devices.Append(TRY(DevPathDuplicate(instance))));
  }
  return menu;
}

Result<ConsoleMenus> ConsoleMenus::Load() {
  ConsoleMenus all;
  all.terminals_ = TRY(Terminal::BmmFindSerialTerminals());
  all.terminals_.Truncate(kListPlaces);
  // Where the variables disagree about a port, the last of these counts.
  constexpr size_t kOutputInputError[] = {1, 0, 2};
  for (const size_t console : kOutputInputError) {
    all.menus_[console] = TRY(BmmLoadConsoleMenu(console));
    for (const DeviceNodes instance : all.menus_[console].in_use.Instances()) {
      for (Terminal& terminal : all.terminals_) terminal.Adopt(instance);
    }
  }
  return all;
}

void ConsoleMenus::Read(BmmData& data) const {
  for (size_t console = 0; console < kConsoleKinds; ++console) {
    const Menu& menu = menus_[console];
    for (size_t index = 0; index < menu.devices.size(); ++index) {
      data.ConsoleSelected[console][index] = PathHasInstance(menu.in_use, menu.devices[index]);
    }
  }
  for (size_t n = 0; n < terminals_.size(); ++n) terminals_[n].Read(data, n);
}

Result<DevicePath> ConsoleMenus::NewPaths(size_t console, const BmmData& before, const BmmData& after) const {
  const Menu& menu = menus_[console];
  DevicePath paths;
  for (size_t index = 0; index < menu.devices.size(); ++index) {
    if (after.ConsoleSelected[console][index] != 0) TRY(paths.AppendInstance(menu.devices[index]));
  }
  for (const DeviceNodes instance : menu.in_use.Instances()) {
    const Terminal* terminal = terminals_.FindIf([instance](const Terminal& port) { return port.Serves(instance); });
    if (terminal == nullptr && !instance.empty() && !menu.devices.Contains(instance)) {
      TRY(paths.AppendInstance(instance));
    }
  }
  for (size_t n = 0; n < terminals_.size(); ++n) {
    const Terminal& terminal = terminals_[n];
    if (!IsServedBy(menu.in_use, terminal)) continue;
    const TerminalSettings settings =
        TerminalFieldsDiffer(before, after, n) ? TRY(terminal.SettingsFrom(after, n)) : terminal.Settings();
    TRY(paths.AppendInstance(TRY(terminal.ConsolePath(settings))));
  }
  return paths;
}

Result<void> ConsoleMenus::Write(const BmmData& before, const BmmData& after) const {
  bool has_terminal_changed = false;
  for (size_t n = 0; n < terminals_.size(); ++n) has_terminal_changed |= TerminalFieldsDiffer(before, after, n);
  for (size_t console = 0; console < kConsoleKinds; ++console) {
    if (!has_terminal_changed && before.ConsoleSelected[console] == after.ConsoleSelected[console]) continue;
    const DevicePath paths = TRY(NewPaths(console, before, after));
    TRY(StoreBootVariable(kVariables[console].in_use, paths.empty() ? ByteSpan() : paths.bytes()));
  }
  return {};
}

}  // namespace bootvane
