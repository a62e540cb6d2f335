// The contents of those forms of the boot maintenance manager that depend on the machine.
#pragma once

#include "bootvane/maintenance/forms.h"
#include "bootvane/maintenance/menus.h"
#include "lib/hii/opcodes.h"
#include "lib/hii/strings.h"

namespace bootvane {

// Builds one form. It may put right the form's fields in `data`, the storage as it is being edited.
class PageBuilder {
 public:
  PageBuilder(const BmmMenus& menus, BmmData& data, HiiStringPool& strings)
      : menus_(menus), data_(data), strings_(strings) {}

  static bool Builds(EFI_FORM_ID form);
  // `terminal` is for the form of a terminal's attributes.
  Result<HII_OPCODE_BUFFER> Build(EFI_FORM_ID form, size_t terminal);

 private:
  Result<void> AddQuestions(EFI_FORM_ID form, size_t terminal);
  Result<void> AddDeleteBoxes(const OptionMenu& menu, DeleteMarks& marks, bool lists_legacy);
  Result<void> AddOrder(const OptionMenu& menu, const OrderList& order);
  Result<void> AddConsoleBoxes(size_t console, UINT8 flags);
  Result<void> AddBootNext();
  void AddTimeout();
  Result<void> AddTextModes();
  Result<void> AddTerminalLinks();
  Result<void> AddTerminalAttributes(size_t n);
  Result<void> AddLegacyOrder(size_t type);

  // A one-of whose values are the positions of its texts.
  void AddRowChoice(const UINT8& field, EFI_STRING_ID prompt, std::span<const EFI_STRING_ID> texts,
                    size_t default_row = 0);
  template <typename Number, size_t kRows>
  Result<std::array<EFI_STRING_ID, kRows>> AddNumbers(const Number (&numbers)[kRows]);
  Result<EFI_STRING_ID> AddPathText(DeviceNodes path);
  // The question for a field of `data_`.
  ifr::Question Bound(const void* field, EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags = 0) const;

  const BmmMenus& menus_;
  BmmData& data_;
  HiiStringPool& strings_;
  HII_OPCODE_BUFFER page_;
};

// The references from the boot options' form to the five forms of legacy devices.
HII_OPCODE_BUFFER LegacyOrderLinks();

}  // namespace bootvane
