// Load options and their order in the firmware's variables. Boot and driver options differ only in their names.
#pragma once

#include "lib/load_option/load_option.h"
#include "lib/load_option/numbered_variable.h"

enum class OptionKind : UINT8 { kBoot, kDriver };

constexpr TextView OptionPrefix(OptionKind kind) { return kind == OptionKind::kBoot ? u"Boot" : u"Driver"; }
constexpr const CHAR16* OrderName(OptionKind kind) { return kind == OptionKind::kBoot ? u"BootOrder" : u"DriverOrder"; }
inline NumberedName OptionName(OptionKind kind, UINT16 number) { return {OptionPrefix(kind), number}; }

// The order. No variable is an empty order, both ways, and an odd last byte is ignored. These leave the options' own
// variables alone; a position past the end is the end.

Result<Vector<UINT16>> ReadOrder(OptionKind kind);
Result<void> WriteOrder(OptionKind kind, std::span<const UINT16> order);
Result<void> InsertIntoOrder(OptionKind kind, UINT16 number, size_t position = SIZE_MAX);

// One option's variable. These leave the order alone.

struct LOAD_OPTION_RECORD : LoadOption {
  UINT16 number = 0;
};

// EFI_NOT_FOUND if it is missing, EFI_VOLUME_CORRUPTED if it is damaged. Other failures say nothing about the option.
Result<LOAD_OPTION_RECORD> LoadOptionFromVariable(OptionKind kind, UINT16 number,
                                                  LoadOption::Path need = LoadOption::Path::kRequired);
Result<void> WriteLoadOption(OptionKind kind, UINT16 number, const LoadOption& option);
// One that is missing counts as deleted.
Result<void> DeleteLoadOption(OptionKind kind, UINT16 number);

// Both together.

// The lowest number below 0xFFFF that is neither stored nor in the order. EFI_NOT_FOUND if there is none.
Result<UINT16> NextFreeOptionNumber(OptionKind kind);

// The options that the order names and that can be read. EFI_OUT_OF_RESOURCES also when there is no order.
Result<Vector<LOAD_OPTION_RECORD>> LoadOptionsFromOrder(OptionKind kind);

// Stores an option under a free number, which it returns, and puts that last in the order; or does neither.
Result<UINT16> AddLoadOption(OptionKind kind, const LoadOption& option);

// Deletes an option and takes it out of the order, whichever of the two is needed.
Result<void> RemoveLoadOption(OptionKind kind, UINT16 number);

// Sees to it that the order holds an option with this path and description, and returns its number. Failing an exact
// match, the first option with the path is renamed and keeps all else; failing that, one is added.
Result<UINT16> RegisterLoadOption(OptionKind kind, DeviceNodes path, TextView description);
