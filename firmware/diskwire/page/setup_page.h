// The setup page: the initiator's name, and the settings of each port. A port's accepted values gather in its entry,
// and only "Save Changes" writes them to the variables.
#pragma once

#include "diskwire/page/forms.h"
#include "lib/hii/setup_page.h"

namespace diskwire {

class IScsiSetupFormInfo final : public SetupPage {
 public:
  IScsiSetupFormInfo();

  Result<void> AddPort(EFI_HANDLE nic);
  Result<void> RemovePort(EFI_HANDLE nic);

 private:
  struct IScsiPortEntry {
    ~IScsiPortEntry();

    EFI_HANDLE Controller = nullptr;
    String MacString;
    ISCSI_NIC_CONNECTION_SETTINGS Settings = {};
    ISCSI_NIC_CHAP_SETTINGS AuthConfig = {};
  };

  Result<void> Load(MutableByteSpan storage) override;
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Result<void> IScsiUpdatePortList();
  Result<void> ChoosePort(EFI_QUESTION_ID question, FormData& form);
  Result<void> IScsiPortEntryToForm(FormData& form) const;
  Result<EFI_BROWSER_ACTION_REQUEST> OnChanged(EFI_QUESTION_ID question, FormData& form);
  Result<void> AcceptValue(EFI_QUESTION_ID question, FormData& form);
  Result<void> Save(const FormData& form);
  Result<void> CheckSettings() const;

  Vector<Owned<IScsiPortEntry>> ports_;
  // Null until a port is chosen, and again when that one goes.
  IScsiPortEntry* current_ = nullptr;
  HiiStringPool port_texts_;
  bool has_refreshed_nics_ = false;
};

}  // namespace diskwire
