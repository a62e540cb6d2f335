// The boot or driver options as the boot maintenance manager lists them, and the changes that it makes to them.
#pragma once

#include "bootvane/maintenance/storage.h"
#include "lib/load_option/store.h"

namespace bootvane {

// A snapshot. Writing leaves it as it is, so the positions in a storage keep their meaning throughout a commit, and
// also when a commit that failed half-way is tried again.
class OptionMenu {
 public:
  // The options of the order that can be read; of boot options, only the active ones.
  static Result<OptionMenu> Load(OptionKind kind);

  std::span<const LOAD_OPTION_RECORD> Options() const { return options_; }
  // Null if no listed option has the number.
  const LOAD_OPTION_RECORD* Find(UINT32 number) const;

  // One legacy option stands for all that follow it with the same type.
  OrderList Order() const;
  // Moves the options of the list to the front of the order. All others stay behind them.
  Result<void> WriteOrder(const OrderList& list) const;

  // The option's position, or the number of options for none.
  UINT16 BootNextIndex() const;
  Result<void> BmmWriteBootNext(size_t index) const;

  // BootNext goes with the option that it names.
  Result<void> DeleteMarked(const ByteList& marks) const;

 private:
  OptionKind kind_ = OptionKind::kBoot;
  Vector<LOAD_OPTION_RECORD> options_;
};

// Stores an active option, last in the order; without a description it is called by its variable's name.
// EFI_OUT_OF_RESOURCES when the pages' lists are full.
Result<void> BmmAddOption(OptionKind kind, DeviceNodes path, const NewOptionTexts& texts, bool forces_reconnect);

}  // namespace bootvane
