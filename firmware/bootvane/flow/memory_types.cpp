#include "bootvane/flow/memory_types.h"

#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "lib/base/debug.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "uefi/boot_platform.h"

namespace bootvane {
namespace {

constexpr const CHAR16* kVariable = u"MemoryTypeInformation";
constexpr const EFI_GUID& kVendor = MEMORY_TYPE_INFORMATION_VARIABLE_GUID;

// A quarter more than is used. The number falls only in a boot with default settings.
UINT32 NextPages(UINT32 previous, UINT32 current, bool may_shrink) {
  constexpr UINT32 kFewestPages = 4;
  const bool is_far_too_many = current + current / 2 < previous;
  const UINT32 next = (is_far_too_many ? may_shrink : current > previous) ? current + current / 4 : previous;
  return next > 0 && next < kFewestPages ? kFewestPages : next;
}

const MemoryTypeInformation* FindType(const MemoryTypeInformation* entry, UINT32 type) {
  while (entry->type != type && entry->type != kEndOfMemoryTypes) ++entry;
  return entry->type == type ? entry : nullptr;
}

// Tells whether anything has changed.
bool Adjust(std::span<MemoryTypeInformation> set_aside, const MemoryTypeInformation* in_use, bool may_shrink) {
  DebugMessage(DBGLVL_INFO, "Memory  Previous  Current    Next   \n");
  DebugMessage(DBGLVL_INFO, " Type    Pages     Pages     Pages  \n");
  DebugMessage(DBGLVL_INFO, "======  ========  ========  ========\n");
  bool has_changed = false;
  for (MemoryTypeInformation& entry : set_aside) {
    if (entry.type == kEndOfMemoryTypes) break;
    const MemoryTypeInformation* current = FindType(in_use, entry.type);
    if (current == nullptr) continue;
    const UINT32 next = NextPages(entry.pages, current->pages, may_shrink);
    DebugMessage(DBGLVL_INFO, "  %02x    %08x  %08x  %08x\n", entry.type, entry.pages, current->pages, next);
    has_changed |= std::exchange(entry.pages, next) != next;
  }
  return has_changed;
}

}  // namespace

void UpdateMemoryTypeInformation() {
  const EFI_BOOT_MODE mode = HobLibBootMode();
  const auto* in_use = static_cast<const MemoryTypeInformation*>(FindConfigurationTable(kVendor));
  EFI_HOB_GUID_TYPE* block = HobLibFirstGuided(kVendor);
  if (mode == BOOT_IN_RECOVERY_MODE || in_use == nullptr || block == nullptr) return;

  const MutableByteSpan data = HobData(*block);
  const std::span set_aside(reinterpret_cast<MemoryTypeInformation*>(data.data()),
                            data.size() / sizeof(MemoryTypeInformation));
  const bool has_defaults = mode == BOOT_WITH_DEFAULT_SETTINGS;
  const bool has_changed = Adjust(set_aside, in_use, has_defaults);
  if (!has_changed && !has_defaults && VariableExists(kVariable, kVendor)) return;

  if (!SetVariableReportingErrors(kVariable, kVendor, kStoredBootVariable, data)) {
    DebugMessage(DBGLVL_ERROR, "Memory Type Information settings cannot be saved. OS S4 may fail!\n");
  } else if (has_changed && kResetsOnMemoryTypeChange) {
    DebugMessage(DBGLVL_INFO, "Memory Type Information settings change. Warm Reset!!!\n");
    gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  }
}

}  // namespace bootvane
