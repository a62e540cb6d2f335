// The boot manager page: boots one option, once, and leaves the order as it is.

#include "bootvane/devices/connect.h"
#include "bootvane/devices/console_mode.h"
#include "bootvane/flow/policy.h"
#include "bootvane/front/setup.h"
#include "bootvane/maintenance/legacy_order.h"
#include "bootvane/options/enumeration.h"
#include "bootvane/pages/menu_page.h"
#include "bootvane/pages/pages.h"
#include "bootvane/text/language.h"
#include "lib/services/console.h"
#include "lib/services/event.h"

namespace bootvane {
namespace {

constexpr EFI_GUID BOOT_MANAGER_PAGE_FORMSET_GUID = "5b1e7a40-92c3-4d6f-b08a-3e71c4d95f26"_guid;
constexpr EFI_FORM_ID kForm = 0x1000;
constexpr UINT16 kOptionsLabel = 0;
constexpr UINT16 kOptionsEndLabel = 1;

// clang-format off
constexpr auto kForms = ifr::FormSet(
    {BOOT_MANAGER_PAGE_FORMSET_GUID, msg::kBootManagerTitle, msg::kEmpty, BOOT_MANAGER_PAGE_FORMSET_GUID},
    ifr::Form(kForm, msg::kBootManagerTitle,
        ifr::Subtitle(msg::kEmpty),
        ifr::Subtitle(msg::kBootOptionMenu),
        ifr::Subtitle(msg::kEmpty),
        ifr::Label(kOptionsLabel),
        ifr::Label(kOptionsEndLabel),
        ifr::Subtitle(msg::kEmpty),
        ifr::Subtitle(msg::kKeysHelp)));
// clang-format on

constinit MenuPage* gPage = nullptr;

TextView NameOfLegacyType(UINT16 device_type) {
  constexpr TextView kNames[kLegacyGroups] = {
      u"Legacy BEV",    u"Legacy Floppy", u"Legacy Hard Drive",      u"Legacy CD ROM",
      u"Legacy PCMCIA", u"Legacy USB",    u"Legacy Embedded Network"};
  const std::optional<size_t> group = LegacyGroupOf(device_type);
  return group ? kNames[*group] : u"Legacy Unknown Device";
}

// An option's question id is its position, counted from 1 over all options, also those that are not shown.
Result<void> ListOptions(std::span<const LOAD_OPTION_RECORD> options) {
  HII_OPCODE_BUFFER list;
  std::optional<UINT16> open_type;
  for (size_t index = 0; index < options.size() && index < UINT16_MAX; ++index) {
    const LoadOption& option = options[index];
    if (option.IsHidden() || !option.IsActive()) continue;
    if (const std::optional<UINT16> type = LegacyTypeOf(option); type != open_type) {
      if (std::exchange(open_type, type)) HiiOpCodeAddEnd(list);
      if (type) HiiOpCodeAddSubtitle(list, TRY(gPage->AddText(NameOfLegacyType(*type))), 0, 0, /*opens_scope=*/true);
    }
    const String help = TRY(Format(u"Device Path : %s", TRY(PathToDisplayText(option.path))));
    HiiOpCodeAddAction(list,
                       Interactive(index + 1, TRY(gPage->AddText(option.description)), TRY(gPage->AddText(help))));
  }
  if (open_type) HiiOpCodeAddEnd(list);
  return gPage->ReplaceBetweenLabels(kForm, kOptionsLabel, list, kOptionsEndLabel);
}

void Boot(LOAD_OPTION_RECORD& option) {
  ResetIfRequested();
  Ignore(SwitchConsoleMode(ConsoleUse::kBoot));
  if (!EFI_ERROR(BootAndTellBoard(option))) return;
  ConsolePrint(u"%s", ModuleStringById(msg::kPressAnyKey));
  Ignore(WaitForAny({gST->ConIn->WaitForKey}));
  EFI_INPUT_KEY key;
  gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
}

}  // namespace

Result<void> BootManagerInstall() {
  gPage = TRY(MenuPage::Create({.form_set = BOOT_MANAGER_PAGE_FORMSET_GUID, .forms = kForms, .strings = msg::kPackages},
                               MenuPage::Entries::kActions));
  return {};
}

Result<void> ShowBootManager() {
  if (gPage == nullptr) return Error(EFI_NOT_READY);
  EnsureAllDriversConnected();
  Ignore(EnumerateBootOptions());
  Ignore(GroupLegacyBootOptionsByType());
  Vector<LOAD_OPTION_RECORD> options = LoadOptionsFromOrder(OptionKind::kBoot).ValueOr({});

  // That drops the strings of the last showing.
  TRY(gPage->RegisterPackages());
  TRY(ListOptions(options));
  const EFI_QUESTION_ID choice = TRY(gPage->Ask());
  if (choice != MenuPage::kNoChoice && choice <= options.size()) Boot(options[choice - 1]);
  return {};
}

}  // namespace bootvane
