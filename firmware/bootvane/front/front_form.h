// The front page's form: a banner, the choice of language, and the ways on.
#pragma once

#include "lib/hii/setup_page.h"

namespace bootvane {

class FrontForm final : public SetupPage {
 public:
  static constexpr EFI_QUESTION_ID kContinueKey = 0x1000;
  static constexpr EFI_QUESTION_ID kLanguageKey = 0x1234;
  static constexpr EFI_QUESTION_ID kBootManagerKey = 0x1064;
  static constexpr EFI_QUESTION_ID kDeviceManagerKey = 0x8567;
  static constexpr EFI_QUESTION_ID kMaintenanceKey = 0x9876;

  FrontForm();

  // Shows the form once, and gives what the user chose: one of the keys above, or 0. A new language is already set.
  Result<EFI_QUESTION_ID> Show();

 private:
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Result<void> RebuildLanguageQuestion();
  Result<String> NameOfLanguage(AsciiView code) const;
  void ChooseLanguage(size_t index) const;

  // The codes on offer, separated by ";".
  AsciiString languages_;
  HiiStringPool language_names_;
};

}  // namespace bootvane
