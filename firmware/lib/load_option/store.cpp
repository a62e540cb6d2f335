#include "lib/load_option/store.h"

#include "lib/base/memory.h"
#include "lib/services/variable.h"

namespace {

// Skips what is missing, damaged or unreadable, but not what merely found no memory.
Result<Vector<LOAD_OPTION_RECORD>> ReadOptions(OptionKind kind, std::span<const UINT16> numbers) {
  Vector<LOAD_OPTION_RECORD> options;
  for (const UINT16 number : numbers) {
    Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(kind, number);
    if (option.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
    if (option) TRY(options.Append(*std::move(option)));
  }
  return options;
}

}  // namespace

Result<Vector<UINT16>> ReadOrder(OptionKind kind) {
  Result<Bytes> variable = ReadVariable(OrderName(kind), EFI_GLOBAL_VARIABLE);
  if (variable.Status() == EFI_NOT_FOUND) return Vector<UINT16>();
  const Bytes stored = TRY(variable);
  Vector<UINT16> order = TRY(Vector<UINT16>::WithSize(stored.size() / sizeof(UINT16)));
  MemCopy(order.data(), stored.data(), order.size() * sizeof(UINT16));
  return order;
}

Result<void> WriteOrder(OptionKind kind, std::span<const UINT16> order) {
  return StoreBootVariable(OrderName(kind), BytesOf(order));
}

Result<void> InsertIntoOrder(OptionKind kind, UINT16 number, size_t position) {
  Vector<UINT16> order = TRY(ReadOrder(kind));
  TRY(order.Insert(position < order.size() ? position : order.size(), number));
  return WriteOrder(kind, order);
}

Result<LOAD_OPTION_RECORD> LoadOptionFromVariable(OptionKind kind, UINT16 number, LoadOption::Path need) {
  const Bytes stored = TRY(ReadVariable(OptionName(kind, number).CStr(), EFI_GLOBAL_VARIABLE));
  return LOAD_OPTION_RECORD{TRY(LoadOption::Decode(stored, need)), number};
}

Result<void> WriteLoadOption(OptionKind kind, UINT16 number, const LoadOption& option) {
  const Bytes stored = TRY(option.Encode());
  return StoreBootVariable(OptionName(kind, number).CStr(), stored);
}

Result<void> DeleteLoadOption(OptionKind kind, UINT16 number) {
  return StoreBootVariable(OptionName(kind, number).CStr(), {});
}

Result<UINT16> NextFreeOptionNumber(OptionKind kind) {
  const Vector<UINT16> order = TRY(ReadOrder(kind));
  return FindFreeNumber(OptionPrefix(kind), order, UINT16_MAX - 1);
}

Result<Vector<LOAD_OPTION_RECORD>> LoadOptionsFromOrder(OptionKind kind) {
  const Vector<UINT16> order = TRY(ReadOrder(kind));
  if (order.empty()) return Error(EFI_OUT_OF_RESOURCES);
  return ReadOptions(kind, order);
}

Result<UINT16> AddLoadOption(OptionKind kind, const LoadOption& option) {
  const UINT16 number = TRY(NextFreeOptionNumber(kind));
  TRY(WriteLoadOption(kind, number, option));
  const Result<void> listed = InsertIntoOrder(kind, number);
  if (!listed) Ignore(DeleteLoadOption(kind, number));
  TRY(listed.Status());
  return number;
}

// The order is read first, so that want of memory changes nothing, and written last, when a full store has room again.
Result<void> RemoveLoadOption(OptionKind kind, UINT16 number) {
  Vector<UINT16> order = TRY(ReadOrder(kind));
  TRY(DeleteLoadOption(kind, number));
  if (order.EraseAll(number) == 0) return {};
  return WriteOrder(kind, order);
}

Result<UINT16> RegisterLoadOption(OptionKind kind, DeviceNodes path, TextView description) {
  const Vector<UINT16> order = TRY(ReadOrder(kind));
  Vector<LOAD_OPTION_RECORD> options = TRY(ReadOptions(kind, order));
  options.EraseIf([path](const LoadOption& option) { return option.path != path; });
  if (options.empty()) return AddLoadOption(kind, TRY(MakeLoadOption(description, path)));

  for (const LOAD_OPTION_RECORD& option : options) {
    if (option.description == description) return option.number;
  }
  LOAD_OPTION_RECORD& renamed = options.front();
  TRY(renamed.description.Assign(description));
  TRY(WriteLoadOption(kind, renamed.number, renamed));
  return renamed.number;
}
