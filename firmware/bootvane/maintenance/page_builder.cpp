#include "bootvane/maintenance/page_builder.h"

#include "bootvane/devices/connect.h"
#include "bootvane/pages/menu_page.h"
#include "bootvane/settings.h"
#include "lib/base/format.h"

namespace bootvane {
namespace {

constexpr struct {
  TextView prompt;
  TextView help;
} kLegacyPositionTexts[kLegacyTypes] = {
    {u"Floppy Drive #%02x", u"Select Floppy Drive #%02x"},
    {u"HardDisk Drive #%02x", u"Select HardDisk Drive #%02x"},
    {u"ATAPI CDROM Drive #%02x", u"Select ATAPI CDROM Drive #%02x"},
    {u"NET Drive #%02x", u"NET Drive #%02x"},
    {u"BEV Drive #%02x", u"BEV Drive #%02x"},
};

constexpr UINT8 DefaultIf(bool is_default) { return is_default ? EFI_IFR_OPTION_DEFAULT : 0; }

}  // namespace

bool PageBuilder::Builds(EFI_FORM_ID form) {
  for (const BmmForm built : {kBootDeleteForm, kBootOrderForm, kDriverDeleteForm, kDriverOrderForm, kConInForm,
                              kConOutForm, kErrOutForm, kBootNextForm, kTimeoutForm, kComListForm, kConModeForm}) {
    if (form == built) return true;
  }
  return IndexAmong(form, kFirstLegacyForm, kLegacyTypes).has_value();
}

Result<HII_OPCODE_BUFFER> PageBuilder::Build(EFI_FORM_ID form, size_t terminal) {
  const bool offers_commit = form != kComListForm;
  if (!offers_commit) {
    HiiOpCodeAddGoto(page_, kMainForm, {.id = kMainForm, .prompt = msg::kBackToMain, .help = msg::kBackToMain});
  }
  TRY(AddQuestions(form, terminal));
  if (offers_commit) {
    HiiOpCodeAddSubtitle(page_, msg::kBlank);
    HiiOpCodeAddAction(page_, Interactive(kCommitKey, msg::kCommitAndExit, msg::kBlank));
  }
  HiiOpCodeAddAction(page_, Interactive(kDiscardKey, msg::kDiscardAndExit, msg::kBlank));
  return std::move(page_);
}

Result<void> PageBuilder::AddQuestions(EFI_FORM_ID form, size_t terminal) {
  switch (form) {
    case kBootDeleteForm: return AddDeleteBoxes(menus_.boot_options, data_.BootOptionDel, /*lists_legacy=*/false);
    case kDriverDeleteForm: return AddDeleteBoxes(menus_.driver_options, data_.DriverOptionDel, /*lists_legacy=*/true);
    case kBootOrderForm: return AddOrder(menus_.boot_options, data_.BootOptionOrder);
    case kDriverOrderForm: return AddOrder(menus_.driver_options, data_.DriverOptionOrder);
    case kConInForm:
    case kConOutForm: return AddConsoleBoxes(form - kConInForm, EFI_IFR_CHECKBOX_DEFAULT);
    case kErrOutForm: return AddConsoleBoxes(form - kConInForm, 0);
    case kBootNextForm: return AddBootNext();
    case kTimeoutForm: AddTimeout(); return {};
    case kConModeForm: return AddTextModes();
    case kComListForm: return AddTerminalLinks();
    case kComAttributeForm: return AddTerminalAttributes(terminal);
    default: return AddLegacyOrder(form - kFirstLegacyForm);
  }
}

Result<void> PageBuilder::AddDeleteBoxes(const OptionMenu& menu, DeleteMarks& marks, bool lists_legacy) {
  for (size_t index = 0; index < menu.Options().size() && index < kListPlaces; ++index) {
    const LoadOption& option = menu.Options()[index];
    if (!lists_legacy && IsLegacyOption(option)) continue;
    if (marks.touched[index] == 0) marks.deletes[index] = 0;
    HiiOpCodeAddCheckBox(page_, Bound(&marks.deletes[index], TRY(strings_.Add(option.description)),
                                      TRY(AddPathText(option.path)), EFI_IFR_FLAG_CALLBACK));
  }
  return {};
}

Result<void> PageBuilder::AddOrder(const OptionMenu& menu, const OrderList& order) {
  if (menu.Options().empty()) return {};
  HII_OPCODE_BUFFER options;
  for (const UINT32 slot : order) {
    const LoadOption* option = menu.Find(slot - 1);
    if (option == nullptr) continue;
    HiiOpCodeAddOneOfOption(options, TRY(strings_.Add(option->description)), 0, EFI_IFR_TYPE_NUM_SIZE_32, slot);
  }
  HiiOpCodeAddOrderedList(page_, Bound(&order, msg::kChangeOrder, msg::kChangeOrder), 0, kListPlaces, options);
  return {};
}

Result<void> PageBuilder::AddConsoleBoxes(size_t console, UINT8 flags) {
  const std::span<const DevicePath> devices = menus_.consoles.Devices(console);
  for (size_t index = 0; index < devices.size(); ++index) {
    const EFI_STRING_ID text = TRY(AddPathText(devices[index]));
    HiiOpCodeAddCheckBox(page_, Bound(&data_.ConsoleSelected[console][index], text, text), flags);
  }
  return {};
}

Result<void> PageBuilder::AddBootNext() {
  const std::span<const LOAD_OPTION_RECORD> listed = menus_.boot_options.Options();
  if (listed.empty()) return {};
  const size_t stored = menus_.boot_options.BootNextIndex();
  HII_OPCODE_BUFFER options;
  for (size_t index = 0; index <= listed.size(); ++index) {
    const EFI_STRING_ID text = index < listed.size() ? TRY(strings_.Add(listed[index].description)) : msg::kNoBootNext;
    HiiOpCodeAddOneOfOption(options, text, DefaultIf(index == stored), EFI_IFR_TYPE_NUM_SIZE_16, index);
  }
  HiiOpCodeAddOneOf(page_, Bound(&data_.BootNextIndex, msg::kBootNext, msg::kBootNextHelp), EFI_IFR_NUMERIC_SIZE_2,
                    options);
  return {};
}

void PageBuilder::AddTimeout() {
  page_.Append(ifr::Numeric(Bound(&data_.AutoBootTimeout, msg::kTimeout, msg::kTimeoutHelp),
                            EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, {.maximum = UINT16_MAX},
                            ifr::Default(EFI_IFR_TYPE_NUM_SIZE_16, kBootTimeoutSeconds)));
}

Result<void> PageBuilder::AddTextModes() {
  if (menus_.text_modes.empty()) return {};
  HII_OPCODE_BUFFER options;
  for (const TextMode& mode : menus_.text_modes) {
    const EFI_STRING_ID text = TRY(strings_.Add(TRY(Format(u"%d x %d", mode.columns, mode.rows))));
    HiiOpCodeAddOneOfOption(options, text, DefaultIf(mode.number == data_.ConOutModeIndex), EFI_IFR_TYPE_NUM_SIZE_16,
                            mode.number);
  }
  HiiOpCodeAddOneOf(page_, Bound(&data_.ConOutModeIndex, msg::kConMode, msg::kConMode, EFI_IFR_FLAG_RESET_REQUIRED),
                    EFI_IFR_NUMERIC_SIZE_2, options);
  return {};
}

Result<void> PageBuilder::AddTerminalLinks() {
  size_t key = kFirstTerminalKey;
  for (const Terminal& terminal : menus_.consoles.Terminals()) {
    HiiOpCodeAddGoto(page_, kComAttributeForm, Interactive(key++, TRY(AddPathText(terminal.Path())), msg::kBlank));
  }
  return {};
}

template <typename Number, size_t kRows>
Result<std::array<EFI_STRING_ID, kRows>> PageBuilder::AddNumbers(const Number (&numbers)[kRows]) {
  std::array<EFI_STRING_ID, kRows> texts;
  for (size_t row = 0; row < kRows; ++row) texts[row] = TRY(strings_.Add(TRY(Format(u"%d", numbers[row]))));
  return texts;
}

Result<void> PageBuilder::AddTerminalAttributes(size_t n) {
  constexpr EFI_STRING_ID kParities[] = {msg::kComNone, msg::kParityEven, msg::kParityOdd, msg::kParityMark,
                                         msg::kParitySpace};
  constexpr EFI_STRING_ID kStopBits[] = {msg::kOneStopBit, msg::kOneAndAHalfStopBits, msg::kTwoStopBits};
  constexpr EFI_STRING_ID kTypes[] = {msg::kPcAnsi, msg::kVt100, msg::kVt100Plus, msg::kVtUtf8};
  constexpr EFI_STRING_ID kFlowControls[] = {msg::kComNone, msg::kHardwareFlowControl};
  constexpr size_t kRowOfEightBits = std::size(kDataBitsList) - 1;

  if (n >= menus_.consoles.Terminals().size()) return {};
  AddRowChoice(data_.COMBaudRate[n], msg::kComBaudRate, TRY(AddNumbers(kBaudRateList)));
  AddRowChoice(data_.COMDataRate[n], msg::kComDataBits, TRY(AddNumbers(kDataBitsList)), kRowOfEightBits);
  AddRowChoice(data_.COMParity[n], msg::kComParity, kParities);
  AddRowChoice(data_.COMStopBits[n], msg::kComStopBits, kStopBits);
  AddRowChoice(data_.COMTerminal[n], msg::kComTerminalType, kTypes);
  AddRowChoice(data_.COMFlowCtrl[n], msg::kComFlowControl, kFlowControls);
  return {};
}

Result<void> PageBuilder::AddLegacyOrder(size_t type) {
  const LegacyMenu& menu = menus_.legacy[type];
  HII_OPCODE_BUFFER options;
  for (const LegacyMenu::Device& device : menu.Devices()) {
    HiiOpCodeAddOneOfOption(options, TRY(strings_.Add(device.description)), 0, EFI_IFR_TYPE_NUM_SIZE_8, device.index);
  }
  HiiOpCodeAddOneOfOption(options, msg::kLegacyDisabled, 0, EFI_IFR_TYPE_NUM_SIZE_8, kNoLegacyDevice);

  menu.Read(data_.LegacyOrder[type], data_.LegacyDisabledMap);
  for (size_t position = 0; position < menu.Positions(); ++position) {
    const EFI_STRING_ID prompt = TRY(strings_.Add(TRY(Format(kLegacyPositionTexts[type].prompt, position))));
    const EFI_STRING_ID help = TRY(strings_.Add(TRY(Format(kLegacyPositionTexts[type].help, position))));
    HiiOpCodeAddOneOf(page_, Bound(&data_.LegacyOrder[type][position], prompt, help, EFI_IFR_FLAG_CALLBACK),
                      EFI_IFR_NUMERIC_SIZE_1, options);
  }
  return {};
}

void PageBuilder::AddRowChoice(const UINT8& field, EFI_STRING_ID prompt, std::span<const EFI_STRING_ID> texts,
                               size_t default_row) {
  HII_OPCODE_BUFFER options;
  for (size_t row = 0; row < texts.size(); ++row) {
    HiiOpCodeAddOneOfOption(options, texts[row], DefaultIf(row == default_row), EFI_IFR_TYPE_NUM_SIZE_8, row);
  }
  HiiOpCodeAddOneOf(page_, Bound(&field, prompt, prompt), EFI_IFR_NUMERIC_SIZE_1, options);
}

Result<EFI_STRING_ID> PageBuilder::AddPathText(DeviceNodes path) { return strings_.Add(TRY(PathToDisplayText(path))); }

ifr::Question PageBuilder::Bound(const void* field, EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags) const {
  const auto offset = static_cast<size_t>(static_cast<const UINT8*>(field) - BytesOf(data_).data());
  return {static_cast<EFI_QUESTION_ID>(kFirstFieldKey + offset), prompt, help, flags, kBmmStorage.At(offset)};
}

HII_OPCODE_BUFFER LegacyOrderLinks() {
  HII_OPCODE_BUFFER links;
  EFI_FORM_ID form = kFirstLegacyForm;
  for (const EFI_STRING_ID title : kLegacyFormTitles) {
    HiiOpCodeAddGoto(links, form, Interactive(form, title, title));
    ++form;
  }
  return links;
}

}  // namespace bootvane
