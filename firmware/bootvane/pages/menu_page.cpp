#include "bootvane/pages/menu_page.h"

#include "bootvane/front/setup.h"

namespace bootvane {

Result<MenuPage*> MenuPage::Create(const Definition& definition, Entries entries) {
  Owned<MenuPage> page = TRY(Make<MenuPage>(definition, entries));
  TRY(page->Install());
  return page.Release();
}

Result<EFI_QUESTION_ID> MenuPage::Ask(EFI_FORM_ID form) {
  gPageCallbackKey = kNoChoice;
  TRY(ShowFormSet(HiiHandle(), &FormSetGuid(), form));
  return gPageCallbackKey;
}

Result<EFI_BROWSER_ACTION_REQUEST> MenuPage::Callback(const BrowserEvent& event) {
  const bool has_actions = entries_ == Entries::kActions;
  if (event.action != (has_actions ? EFI_BROWSER_ACTION_CHANGED : EFI_BROWSER_ACTION_CHANGING)) {
    return Error(EFI_UNSUPPORTED);
  }
  gPageCallbackKey = event.question;
  return has_actions ? EFI_BROWSER_ACTION_REQUEST_EXIT : EFI_BROWSER_ACTION_REQUEST_NONE;
}

}  // namespace bootvane
