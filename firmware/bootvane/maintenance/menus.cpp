#include "bootvane/maintenance/menus.h"

#include "bootvane/settings.h"
#include "lib/base/tables.h"

namespace bootvane {
namespace {

constexpr UINT16 kLegacyDeviceTypes[kLegacyTypes] = {BBS_TYPE_FLOPPY, BBS_TYPE_HARDDRIVE, BBS_TYPE_CDROM,
                                                     BBS_TYPE_EMBEDDED_NETWORK, BBS_TYPE_BEV};

Result<Vector<TextMode>> ListTextModes() {
  Vector<TextMode> modes;
  for (INT32 number = 0; number < gST->ConOut->Mode->MaxMode; ++number) {
    TextMode mode = {static_cast<UINT16>(number), 0, 0};
    if (!EFI_ERROR(gST->ConOut->QueryMode(gST->ConOut, mode.number, &mode.columns, &mode.rows)))
      TRY(modes.Append(mode));
  }
  return modes;
}

Result<void> BmmWriteConOutMode(const Vector<TextMode>& modes, UINT16 number) {
  const TextMode* chosen = modes.FindIf([number](const TextMode& mode) { return mode.number == number; });
  if (chosen == nullptr) return Error(EFI_UNSUPPORTED);
  PcdSetupTextColumns = static_cast<UINT32>(chosen->columns);
  PcdSetupTextRows = static_cast<UINT32>(chosen->rows);
  return {};
}

}  // namespace

Result<BmmMenus> BmmMenus::Load() {
  BmmMenus menus;
  menus.boot_options = TRY(OptionMenu::Load(OptionKind::kBoot));
  menus.driver_options = TRY(OptionMenu::Load(OptionKind::kDriver));
  menus.consoles = TRY(ConsoleMenus::Load());
  for (size_t type = 0; type < kLegacyTypes; ++type)
    menus.legacy[type] = TRY(LegacyMenu::Load(kLegacyDeviceTypes[type]));
  menus.text_modes = TRY(ListTextModes());
  return menus;
}

BmmData BmmMenus::Read() const {
  BmmData data = {};
  data.BootNextIndex = boot_options.BootNextIndex();
  data.BootOptionOrder = boot_options.Order();
  data.DriverOptionOrder = driver_options.Order();
  for (size_t type = 0; type < kLegacyTypes; ++type) legacy[type].Read(data.LegacyOrder[type], data.LegacyDisabledMap);
  consoles.Read(data);
  const TextMode* setup_mode = text_modes.FindIf(
      [](const TextMode& mode) { return mode.columns == PcdSetupTextColumns && mode.rows == PcdSetupTextRows; });
  if (setup_mode != nullptr) data.ConOutModeIndex = setup_mode->number;
  return data;
}

Result<void> BmmMenus::Write(const BmmData& before, const BmmData& after) const {
  const auto differs = [&](auto field) { return before.*field != after.*field; };
  if (differs(&BmmData::BootOptionOrder)) TRY(boot_options.WriteOrder(after.BootOptionOrder));
  if (differs(&BmmData::DriverOptionOrder)) TRY(driver_options.WriteOrder(after.DriverOptionOrder));
  // After the boot order, which puts the option that stands for a type at the head of its group.
  for (size_t type = 0; type < kLegacyTypes; ++type) {
    if (before.LegacyOrder[type] != after.LegacyOrder[type]) TRY(legacy[type].Write(after.LegacyOrder[type]));
  }
  // Before the deletions, which take it along if they hit its option.
  if (differs(&BmmData::BootNextIndex)) TRY(boot_options.BmmWriteBootNext(after.BootNextIndex));
  TRY(boot_options.DeleteMarked(after.BootOptionDel.deletes));
  TRY(driver_options.DeleteMarked(after.DriverOptionDel.deletes));
  if (differs(&BmmData::AutoBootTimeout)) TRY(StoreBootVariable(u"Timeout", BytesOf(after.AutoBootTimeout)));
  if (differs(&BmmData::ConOutModeIndex)) TRY(BmmWriteConOutMode(text_modes, after.ConOutModeIndex));
  return consoles.Write(before, after);
}

}  // namespace bootvane
