#include "bootvane/maintenance/option_menu.h"

#include "bootvane/maintenance/legacy_order.h"
#include "lib/base/debug.h"
#include "lib/base/text.h"
#include "lib/services/variable.h"

namespace bootvane {
namespace {

constexpr const CHAR16* kBootNext = u"BootNext";

bool IsBootNext(const LOAD_OPTION_RECORD& option) {
  const Result<UINT16> next = ReadVariableAs<UINT16>(kBootNext, EFI_GLOBAL_VARIABLE);
  return next && *next == option.number;
}

}  // namespace

Result<OptionMenu> OptionMenu::Load(OptionKind kind) {
  OptionMenu menu;
  menu.kind_ = kind;
  if (!TRY(ReadOrder(kind)).empty()) menu.options_ = TRY(LoadOptionsFromOrder(kind));
  if (kind == OptionKind::kBoot) menu.options_.EraseIf([](const LoadOption& option) { return !option.IsActive(); });
  return menu;
}

const LOAD_OPTION_RECORD* OptionMenu::Find(UINT32 number) const {
  return options_.FindIf([number](const LOAD_OPTION_RECORD& option) { return option.number == number; });
}

OrderList OptionMenu::Order() const {
  OrderList list = {};
  size_t filled = 0;
  std::optional<UINT16> last_type;
  for (const LOAD_OPTION_RECORD& option : options_) {
    if (filled == list.size()) break;
    const std::optional<UINT16> type = kind_ == OptionKind::kBoot ? LegacyTypeOf(option) : std::nullopt;
    if (type && std::exchange(last_type, type) == type) continue;
    list[filled++] = option.number + 1U;
  }
  return list;
}

Result<void> OptionMenu::WriteOrder(const OrderList& list) const {
  Vector<UINT16> rest = TRY(ReadOrder(kind_));
  Vector<UINT16> order;
  for (const UINT32 slot : list) {
    if (slot == 0) break;
    const UINT16* number = rest.FindIf([slot](UINT16 candidate) { return candidate == slot - 1; });
    if (number != nullptr) TRY(order.Append(rest.Take(rest.IndexOf(number))));
  }
  TRY(order.AppendAll(rest));
  TRY(::WriteOrder(kind_, order));
  return kind_ == OptionKind::kBoot ? GroupLegacyBootOptionsByType() : Result<void>();
}

UINT16 OptionMenu::BootNextIndex() const {
  const LOAD_OPTION_RECORD* next = options_.FindIf(IsBootNext);
  return static_cast<UINT16>(next != nullptr ? options_.IndexOf(next) : options_.size());
}

Result<void> OptionMenu::BmmWriteBootNext(size_t index) const {
  if (index > options_.size()) return Error(EFI_INVALID_PARAMETER);
  return StoreBootVariable(kBootNext, index < options_.size() ? BytesOf(options_[index].number) : ByteSpan());
}

Result<void> OptionMenu::DeleteMarked(const ByteList& marks) const {
  for (size_t index = 0; index < options_.size() && index < marks.size(); ++index) {
    if (marks[index] == 0) continue;
    TRY(RemoveLoadOption(kind_, options_[index].number));
    if (kind_ == OptionKind::kBoot && IsBootNext(options_[index])) TRY(StoreBootVariable(kBootNext, {}));
  }
  return {};
}

Result<void> BmmAddOption(OptionKind kind, DeviceNodes path, const NewOptionTexts& texts, bool forces_reconnect) {
  if (TRY(OptionMenu::Load(kind)).Options().size() >= kListPlaces) return Error(EFI_OUT_OF_RESOURCES);
  const NumberedName name = OptionName(kind, TRY(NextFreeOptionNumber(kind)));
  DebugMessage(DBGLVL_ERROR, "Option = %s\n", name.View());

  const String description = TRY(StringFromBytes(BytesOf(texts.description)));
  const String arguments = TRY(StringFromBytes(BytesOf(texts.optional_data)));
  const ByteSpan optional_data = arguments.empty() ? ByteSpan() : BytesAt(arguments.CStr(), StrSize(arguments));
  LoadOption option = TRY(MakeLoadOption(description.empty() ? name.View() : description.View(), path, optional_data));
  if (forces_reconnect) option.attributes |= LOAD_OPTION_FORCE_RECONNECT;
  return AddLoadOption(kind, option).Status();
}

}  // namespace bootvane
