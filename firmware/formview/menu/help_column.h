// The highlighted statement's help, right of the menu. A long one comes in pages.
#pragma once

#include "formview/menu/menu.h"

namespace formview {

class HelpColumn {
 public:
  explicit HelpColumn(const Layout& layout) : layout_(layout) {}

  // Takes the help of an option, which may be null, and turns to its first page.
  Result<void> FormatHelpString(const DisplayMenuOption* option, EFI_HII_HANDLE handle);
  void TurnPage(INTN pages_on);
  Result<void> Draw() const;

 private:
  INTN PageCount() const;
  Result<void> DrawMore(EFI_STRING_ID id, INTN row) const;

  const Layout& layout_;
  TextLines lines_;
  INTN page_ = 0;
};

}  // namespace formview
