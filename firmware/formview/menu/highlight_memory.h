// Where the highlight and the top of the screen were. The browser builds its records anew for each showing, so
// statements are remembered by what they say and not by where they are.
#pragma once

#include <optional>

#include "formview/menu/viewport.h"
#include "lib/hii/forms.h"

namespace formview {

class HighlightMemory {
 public:
  void SaveHighlightMenuInfo(const DisplayFormData& form, const Menu& menu, const Viewport& view);
  // The form is about to come back without the user having left it, so the memory counts for more than the browser.
  void ExpectSameForm() { expects_same_form_ = true; }

  void ChooseTopAndHighlight(const DisplayFormData& form, const Menu& menu, Viewport& view);

 private:
  // A question by its id; another statement by its opcode, and by how many just like it come first.
  class Bookmark {
   public:
    constexpr Bookmark() = default;
    Bookmark(const Menu& menu, size_t index);

    std::optional<size_t> FindIn(const Menu& menu) const;

   private:
    bool Resembles(const DisplayMenuOption& option) const;

    EFI_QUESTION_ID question_ = 0;
    ifr::Opcodes<ifr::kMaxOpcodeLength> opcode_;
    size_t occurrence_ = 0;
  };

  EFI_HII_HANDLE handle_ = nullptr;
  EFI_FORM_ID form_ = 0;
  Bookmark highlight_;
  size_t field_ = 0;
  Bookmark top_;
  INTN top_skip_ = 0;
  bool expects_same_form_ = false;
};

}  // namespace formview
