#include "bootvane/pages/health_page.h"

#include "bootvane/messages.h"
#include "bootvane/pages/driver_health.h"
#include "bootvane/pages/menu_page.h"
#include "lib/base/format.h"
#include "lib/base/scope.h"

namespace bootvane {
namespace {

constexpr EFI_GUID DRIVER_HEALTH_PAGE_FORMSET_GUID = "2f86b3d9-0a74-4c1e-a5c2-69d08e47f1b5"_guid;
constexpr EFI_FORM_ID kForm = 0x1003;
constexpr UINT16 kListLabel = 0x2000;
constexpr UINT16 kListEndLabel = 0x2001;
constexpr UINT16 kRepairLabel = 0x3000;
constexpr UINT16 kRepairEndLabel = 0x3001;
constexpr EFI_QUESTION_ID kFirstEntryKey = 0x2000;
constexpr EFI_QUESTION_ID kRepairAllKey = 0x3000;

// clang-format off
constexpr auto kForms = ifr::FormSet(
    {DRIVER_HEALTH_PAGE_FORMSET_GUID, msg::kDriverHealth, msg::kEmpty, DRIVER_HEALTH_PAGE_FORMSET_GUID},
    ifr::Form(kForm, msg::kDriverHealth,
        ifr::Label(kListLabel),
        ifr::Label(kListEndLabel),
        ifr::Subtitle(msg::kEmpty),
        ifr::Label(kRepairLabel),
        ifr::Label(kRepairEndLabel),
        ifr::Subtitle(msg::kEmpty),
        ifr::Subtitle(msg::kKeysHelp),
        ifr::Subtitle(msg::kEmpty)));
// clang-format on

constinit MenuPage* gPage = nullptr;

// The driver's first message, or else the name of the status.
Result<String> StateText(const DriverHealthEntry& entry) {
  if (entry.messages && entry.messages->HiiHandle != nullptr) {
    const Result<String> message = HiiStringGet(entry.messages->HiiHandle, entry.messages->StringId);
    if (message) return Format(u"    %s", *message);
  }
  constexpr EFI_STRING_ID kTexts[] = {msg::kHealthy,         msg::kRepairRequired,    msg::kConfigurationRequired,
                                      msg::kOperationFailed, msg::kReconnectRequired, msg::kRebootRequired};
  return gPage->GetText(entry.status < std::size(kTexts) ? kTexts[entry.status] : msg::kHealthy);
}

Result<void> ListEntries(std::span<const DriverHealthEntry> entries) {
  HII_OPCODE_BUFFER list;
  HiiOpCodeAddSubtitle(list, msg::kHealthList, 0, 0, /*opens_scope=*/true);
  for (size_t index = 0; index < entries.size() && kFirstEntryKey + index < kRepairAllKey; ++index) {
    const String line = TRY(String::Join({TRY(NameOfEntry(entries[index])), TRY(StateText(entries[index]))}));
    HiiOpCodeAddAction(list, Interactive(kFirstEntryKey + index, TRY(gPage->AddText(line)), msg::kRepairOneHelp));
  }
  HiiOpCodeAddEnd(list);
  return gPage->ReplaceBetweenLabels(kForm, kListLabel, list, kListEndLabel);
}

Result<void> OfferRepairOfAll() {
  constexpr ifr::Question kRepair = Interactive(kRepairAllKey, msg::kRepairPlatform, msg::kRepairPlatformHelp);
  constexpr ifr::Question kNoNeed = {
      .prompt = msg::kPlatformHealthy, .help = msg::kRepairPlatformHelp, .flags = EFI_IFR_FLAG_READ_ONLY};
  const HII_OPCODE_BUFFER offer(
      ifr::Scope(ifr::Subtitle(msg::kRepairAll), ifr::Action(PlatformIsHealthy() ? kNoNeed : kRepair)));
  return gPage->ReplaceBetweenLabels(kForm, kRepairLabel, offer, kRepairEndLabel);
}

void RepairAllControllers(std::span<DriverHealthEntry> entries) {
  bool needs_reset = false;
  for (DriverHealthEntry& entry : entries) needs_reset |= ResolveControllerHealth(entry);
  if (needs_reset) gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
}

}  // namespace

Result<void> DriverHealthInstall(const EFI_GUID& package_list) {
  gPage = TRY(MenuPage::Create({.form_set = DRIVER_HEALTH_PAGE_FORMSET_GUID,
                                .forms = kForms,
                                .strings = msg::kPackages,
                                .package_list = &package_list},
                               MenuPage::Entries::kActions));
  gPage->UnregisterPackages();
  return {};
}

Result<void> ShowDriverHealth() {
  if (gPage == nullptr) return Error(EFI_NOT_READY);
  const ScopeGuard unregister([] { gPage->UnregisterPackages(); });
  for (;;) {
    TRY(gPage->RegisterPackages());
    Vector<DriverHealthEntry> entries = TRY(CollectDriverHealth());
    TRY(ListEntries(entries));
    TRY(OfferRepairOfAll());
    const EFI_QUESTION_ID choice = TRY(gPage->Ask(kForm));
    if (choice < kFirstEntryKey) return {};
    RepairAllControllers(choice == kRepairAllKey ? entries.Span() : std::span(&entries[choice - kFirstEntryKey], 1));
  }
}

}  // namespace bootvane
