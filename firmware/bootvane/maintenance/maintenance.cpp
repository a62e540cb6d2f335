#include "bootvane/maintenance/maintenance.h"

#include "bootvane/devices/connect.h"
#include "bootvane/maintenance/maintenance_page.h"
#include "bootvane/options/enumeration.h"

namespace bootvane {
namespace {

struct BmmCallbackInfo {
  MaintenancePage page;
  FileExplorer explorer;
};

constinit BmmCallbackInfo* gManager = nullptr;

}  // namespace

Result<void> BootMaintInstall() {
  if (gManager != nullptr) return Error(EFI_ALREADY_STARTED);
  Owned<BmmCallbackInfo> manager = TRY(Make<BmmCallbackInfo>());
  TRY(manager->page.Install());
  TRY(manager->explorer.Install());
  gManager = manager.Release();
  return {};
}

void BootMaintUninstall() {
  Owned<BmmCallbackInfo> manager(std::exchange(gManager, nullptr));
  if (!manager) return;
  const bool is_explorer_gone = manager->explorer.Remove().Ok();
  // Whoever refuses to let go of a page may still call it.
  if (!manager->page.Remove() || !is_explorer_gone) static_cast<void>(manager.Release());
}

Result<void> BootMaintStart() {
  if (gManager == nullptr) return Error(EFI_NOT_READY);
  EnsureAllDriversConnected();
  Ignore(EnumerateBootOptions());
  Ignore(GroupLegacyBootOptionsByType());
  return gManager->page.Visit(gManager->explorer);
}

}  // namespace bootvane
