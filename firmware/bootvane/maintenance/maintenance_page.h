// The boot maintenance manager's own form set. Editing writes nothing; a commit turns the differences between the
// browser's copy of the storage and the one that it was given into writes of variables.
#pragma once

#include "bootvane/maintenance/file_explorer.h"
#include "bootvane/maintenance/forms.h"
#include "bootvane/maintenance/menus.h"
#include "lib/hii/setup_page.h"

namespace bootvane {

class MaintenancePage final : public SetupPage {
 public:
  MaintenancePage();

  // Shows the form set until the user leaves it, and between showings runs the explorer as the user asks.
  Result<void> Visit(FileExplorer& explorer);

 private:
  Result<void> Load(MutableByteSpan storage) override;
  Result<void> Commit(const Changes& changes) override;
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Result<void> Reload();
  Result<void> OnChanging(EFI_QUESTION_ID question, BmmData& edited);
  EFI_BROWSER_ACTION_REQUEST OnChanged(const BrowserEvent& event, BmmData& edited);
  Result<void> BmmBuildPageBody(EFI_FORM_ID form, BmmData& edited);
  void BmmDiscardPageChanges(BmmData& edited) const;

  BmmMenus menus_;
  // What the storage holds for `menus_`.
  BmmData committed_ = {};
  std::optional<FileExplorerMode> errand_;

  // The form that was built last, and what it is about.
  EFI_FORM_ID page_ = kMainForm;
  size_t terminal_ = 0;
  ByteList legacy_order_ = {};
  HiiStringPool page_strings_;
  // The user comes back from a terminal's form to their list without that being built again.
  HiiStringPool terminal_strings_;
};

}  // namespace bootvane
