// A setup page without a storage, which only asks the user to choose one of its entries.
#pragma once

#include "lib/hii/setup_page.h"

namespace bootvane {

// A question that the page hears of.
constexpr ifr::Question Interactive(size_t id, EFI_STRING_ID prompt, EFI_STRING_ID help) {
  return {.id = static_cast<EFI_QUESTION_ID>(id), .prompt = prompt, .help = help, .flags = EFI_IFR_FLAG_CALLBACK};
}

class MenuPage final : public SetupPage {
 public:
  // A menu's entries are either actions, or references to forms that its form set lacks.
  enum class Entries : UINT8 { kActions, kReferences };
  static constexpr EFI_QUESTION_ID kNoChoice = 0;

  // An installed page, which stays for good.
  static Result<MenuPage*> Create(const Definition& definition, Entries entries);

  MenuPage(const Definition& definition, Entries entries) : SetupPage(definition), entries_(entries) {}

  Result<EFI_STRING_ID> AddText(TextView text) const { return HiiStringSet(HiiHandle(), 0, text); }
  using SetupPage::GetText;
  using SetupPage::ReplaceBetweenLabels;
  using SetupPage::SetText;

  // Shows a form, by default the first, until the user chooses an entry or leaves.
  Result<EFI_QUESTION_ID> Ask(EFI_FORM_ID form = 0);

 private:
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Entries entries_;
};

}  // namespace bootvane
