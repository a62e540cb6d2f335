#include "bootvane/maintenance/legacy_order.h"

#include <algorithm>

#include "lib/base/sort.h"
#include "lib/load_option/store.h"
#include "lib/services/variable.h"

namespace bootvane {
namespace {

UINT8 DeviceOf(UINT16 word) { return static_cast<UINT8>(word); }
bool IsEnabled(UINT16 word) { return word < kLegacyDeviceDisabled; }

// An option that is missing or damaged is no legacy one.
Result<LOAD_OPTION_RECORD> BootOptionOrBlank(UINT16 number) {
  Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(OptionKind::kBoot, number);
  if (option.Status() == EFI_OUT_OF_RESOURCES) return option;
  return std::move(option).ValueOr({{}, number});
}

Result<void> SetActive(LOAD_OPTION_RECORD& option, bool is_active) {
  if (option.IsActive() == is_active) return {};
  option.attributes ^= LOAD_OPTION_ACTIVE;
  return WriteLoadOption(OptionKind::kBoot, option.number, option);
}

// The devices' options trade places among themselves, so no other option is disturbed.
Result<void> OrderLegacyBootOptionsOfType(std::span<const UINT16> words) {
  Vector<UINT16> order = TRY(ReadOrder(OptionKind::kBoot));
  Vector<LOAD_OPTION_RECORD> options;
  for (const UINT16 number : order) TRY(options.Append(TRY(BootOptionOrBlank(number))));

  Vector<size_t> places;
  Vector<UINT16> numbers;
  for (const UINT16 word : words) {
    LOAD_OPTION_RECORD* option = options.FindIf([word](const LoadOption& candidate) {
      const auto data = LegacyDataOf(candidate);
      return IsLegacyOption(candidate) && data && data->index == DeviceOf(word);
    });
    if (option == nullptr || places.Contains(options.IndexOf(option))) continue;
    TRY(places.Append(options.IndexOf(option)));
    TRY(numbers.Append(option->number));
    TRY(SetActive(*option, IsEnabled(word)));
  }
  Sort(places);
  for (size_t i = 0; i < places.size(); ++i) order[places[i]] = numbers[i];
  return WriteOrder(OptionKind::kBoot, order);
}

}  // namespace

std::optional<UINT16> LegacyTypeOf(const LoadOption& option) {
  const auto* node = option.path.First().As<BBS_BBS_DEVICE_PATH>();
  return node != nullptr ? std::optional<UINT16>(+node->DeviceType) : std::nullopt;
}

std::optional<size_t> LegacyGroupOf(UINT16 device_type) {
  const size_t group = device_type & 0xF;
  return group < kLegacyGroups ? std::optional(group) : std::nullopt;
}

Result<void> GroupLegacyBootOptionsByType() {
  Vector<UINT16> order = TRY(ReadOrder(OptionKind::kBoot));
  // Behind the last option of each group so far; 0 while it has none.
  size_t ends[kLegacyGroups] = {};
  bool has_moved = false;
  for (size_t position = 0; position < order.size(); ++position) {
    const std::optional<UINT16> type = LegacyTypeOf(TRY(BootOptionOrBlank(order[position])));
    const std::optional<size_t> group = type ? LegacyGroupOf(*type) : std::nullopt;
    if (!group) continue;
    const size_t target = ends[*group] != 0 ? ends[*group] : position;
    TRY(order.Insert(target, order.Take(position)));
    for (size_t& end : ends) end += end > target ? 1 : 0;
    ends[*group] = target + 1;
    has_moved |= target != position;
  }
  return has_moved ? WriteOrder(OptionKind::kBoot, order) : Result<void>();
}

void BmmLegacyReorder(std::span<UINT8> order, size_t position, UINT8 device) {
  const auto to = order.begin() + static_cast<ptrdiff_t>(position);
  const auto from = std::ranges::find(order, device);
  if (device == kNoLegacyDevice || from == order.end()) {
    *to = device;
  } else if (from < to) {
    std::rotate(from, from + 1, to + 1);
  } else {
    std::rotate(to, from, from + 1);
  }
  std::ranges::fill(std::ranges::remove(order, kNoLegacyDevice), kNoLegacyDevice);
}

Result<LegacyMenu> LegacyMenu::Load(UINT16 device_type) {
  LegacyMenu menu;
  menu.type_ = device_type;
  const std::span<const BBS_TABLE> table = LegacyBbsTable().ValueOr({});
  for (size_t index = 0; index < table.size() && index < kNoLegacyDevice; ++index) {
    const BBS_TABLE& entry = table[index];
    if (entry.BootPriority == BBS_IGNORE_ENTRY || entry.BootPriority == BBS_DO_NOT_BOOT_FROM) continue;
    if (entry.DeviceType != device_type) continue;
    TRY(menu.devices_.Append({static_cast<UINT8>(index), TRY(LegacyDeviceDescription(entry, index))}));
  }
  const Bytes variable = ReadVariable(kLegacyDevOrder, LEGACY_DEV_ORDER_VENDOR_GUID).ValueOr({});
  ByteReader record(FindLegacyDevOrder(variable, device_type).ValueOr({}));
  const size_t positions = std::min({menu.devices_.size(), record.Remaining() / sizeof(UINT16), kListPlaces});
  while (menu.stored_.size() < positions) TRY(menu.stored_.Append(*record.Read<UINT16>()));
  return menu;
}

void LegacyMenu::Read(ByteList& order, std::span<UINT8> disabled_map) const {
  for (size_t position = 0; position < stored_.size(); ++position) {
    const UINT8 device = DeviceOf(stored_[position]);
    order[position] = IsEnabled(stored_[position]) ? device : kNoLegacyDevice;
    if (!IsEnabled(stored_[position])) disabled_map[device / 8] |= 0x80 >> device % 8;
  }
}

// The record's own devices, each once: first the enabled ones, then the others as they stood.
Result<Vector<UINT16>> LegacyMenu::WordsFor(const ByteList& order) const {
  Vector<UINT16> words;
  Vector<UINT16> left = TRY(Vector<UINT16>::Copy(stored_));
  for (const UINT8 device : std::span(order).first(Positions())) {
    if (device == kNoLegacyDevice) continue;
    const UINT16* word = left.FindIf([device](UINT16 candidate) { return DeviceOf(candidate) == device; });
    if (word == nullptr) return Error(EFI_INVALID_PARAMETER);
    left.Erase(left.IndexOf(word));
    TRY(words.Append(device));
  }
  for (const UINT16 word : left) TRY(words.Append(word | kLegacyDeviceDisabled));
  return words;
}

Result<void> LegacyMenu::Write(const ByteList& order) const {
  const Vector<UINT16> words = TRY(WordsFor(order));
  Bytes variable = TRY(ReadVariable(kLegacyDevOrder, LEGACY_DEV_ORDER_VENDOR_GUID));
  const ByteSpan record = TRY(FindLegacyDevOrder(variable, type_));
  if (record.size() < BytesOf(words).size()) return Error(EFI_NOT_FOUND);
  std::ranges::copy(BytesOf(words), variable.begin() + (record.data() - variable.data()));
  TRY(StoreVariable(kLegacyDevOrder, LEGACY_DEV_ORDER_VENDOR_GUID, kStoredBootVariable, variable));
  return OrderLegacyBootOptionsOfType(words);
}

}  // namespace bootvane
