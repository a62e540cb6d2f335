// The setup page of one network controller. It stores nothing: each change goes straight to the controller, and the
// list is read back from there.
#pragma once

#include "lib/hii/setup_page.h"
#include "uefi/vlan_config.h"

namespace tagwright {

class VlanNicPrivate final : public SetupPage {
 public:
  VlanNicPrivate(EFI_HANDLE controller, Opened<EFI_VLAN_CONFIG_PROTOCOL> vlan_config);

  // Installs the page as a child of the controller.
  Result<void> VlanSetupFormInstall(EFI_HANDLE agent);

 private:
  struct Settings;

  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;
  Result<void> AddVlan(Settings& settings);
  Result<void> RemoveMarkedVlans(Settings& settings);
  Result<void> VlanSetupFormRefresh();
  Result<Vector<EFI_VLAN_FIND_DATA>> FindVlans() const;
  static Error Report(TextView change, UINT16 vlan_id, EFI_STATUS status);

  EFI_HANDLE controller_;
  Opened<EFI_VLAN_CONFIG_PROTOCOL> vlan_config_;
  // What the lines of the list show.
  Vector<EFI_VLAN_FIND_DATA> listed_;
  HiiStringPool prompts_;
};

}  // namespace tagwright
