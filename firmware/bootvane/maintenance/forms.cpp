#include "bootvane/maintenance/forms.h"

#include "bootvane/pages/menu_page.h"

namespace bootvane {
namespace {

constexpr EFI_FORM_ID kBootFromFileForm = 0x1022;

constexpr auto Link(EFI_FORM_ID form, EFI_STRING_ID prompt, EFI_STRING_ID help) {
  return ifr::Goto(form, Interactive(form, prompt, help));
}

constexpr auto BackToMain(EFI_QUESTION_ID id) {
  return ifr::Goto(kMainForm, {.id = id, .prompt = msg::kBackToMain, .help = msg::kBackToMain});
}

// A form that is filled when it is opened.
constexpr auto Built(size_t form, EFI_STRING_ID title) {
  const auto id = static_cast<EFI_FORM_ID>(form);
  return ifr::Form(id, title, ifr::Label(id), ifr::Label(ifr::kEndLabel));
}

constexpr auto BuiltLegacy(size_t type) { return Built(kFirstLegacyForm + type, kLegacyFormTitles[type]); }

constexpr auto kGap = ifr::Subtitle(msg::kBlank);

// clang-format off
constexpr auto kForms = ifr::FormSet(
    {BOOT_MAINTENANCE_MANAGER_FORMSET_GUID, msg::kMaintenanceTitle, msg::kBlank, BOOT_MAINTENANCE_MANAGER_FORMSET_GUID},
    ifr::VarStore(kBmmStorage),
    ifr::Form(kMainForm, msg::kMaintenanceTitle,
        Link(kBootOptionsForm, msg::kBootOptions, msg::kBootOptionsHelp),
        kGap,
        Link(kDriverOptionsForm, msg::kDriverOptions, msg::kDriverOptionsHelp),
        kGap,
        Link(kConsoleOptionsForm, msg::kConsoleOptions, msg::kConsoleOptionsHelp),
        kGap,
        ifr::Goto(kBootFromFileForm, Interactive(kBootFromFileKey, msg::kBootFromFile, msg::kBootFromFileHelp)),
        kGap,
        Link(kBootNextForm, msg::kSetBootNext, msg::kSetBootNextHelp),
        Link(kTimeoutForm, msg::kSetTimeout, msg::kSetTimeoutHelp),
        kGap,
        ifr::Action(Interactive(kResetKey, msg::kResetSystem, msg::kResetSystem))),
    ifr::Form(kBootOptionsForm, msg::kBootOptions,
        BackToMain(1),
        Link(kAddBootOptionKey, msg::kAddBootOption, msg::kAddBootOptionHelp),
        Link(kBootDeleteForm, msg::kDeleteBootOption, msg::kValidAtOnce),
        Link(kBootOrderForm, msg::kChangeBootOrder, msg::kValidAtOnce),
        kGap,
        ifr::Label(kLegacyLinksLabel),
        ifr::Label(ifr::kEndLabel)),
    ifr::Form(kDriverOptionsForm, msg::kDriverOptions,
        BackToMain(2),
        Link(kDriverAddForm, msg::kAddDriverOption, msg::kAddDriverOptionHelp),
        Link(kDriverDeleteForm, msg::kDeleteDriverOption, msg::kValidOnNextBoot),
        Link(kDriverOrderForm, msg::kChangeDriverOrder, msg::kValidOnNextBoot)),
    ifr::Form(kDriverAddForm, msg::kAddDriverOption,
        BackToMain(3),
        Link(kAddDriverOptionKey, msg::kAddDriverFromFile, msg::kAddDriverFromFile)),
    ifr::Form(kConsoleOptionsForm, msg::kConsoleOptions,
        BackToMain(4),
        Link(kConInForm, msg::kSelectConIn, msg::kSelectConInHelp),
        Link(kConOutForm, msg::kSelectConOut, msg::kSelectConOutHelp),
        Link(kErrOutForm, msg::kSelectErrOut, msg::kSelectErrOutHelp),
        Link(kConModeForm, msg::kSelectConMode, msg::kSelectConModeHelp),
        Link(kComListForm, msg::kComList, msg::kComListHelp)),
    Built(kBootDeleteForm, msg::kDeleteBootOption),
    Built(kBootOrderForm, msg::kChangeBootOrder),
    Built(kDriverDeleteForm, msg::kDeleteDriverOption),
    Built(kDriverOrderForm, msg::kChangeDriverOrder),
    Built(kConInForm, msg::kSelectConIn),
    Built(kConOutForm, msg::kSelectConOut),
    Built(kErrOutForm, msg::kSelectErrOut),
    Built(kBootNextForm, msg::kSetBootNext),
    Built(kTimeoutForm, msg::kSetTimeout),
    Built(kComListForm, msg::kComList),
    Built(kComAttributeForm, msg::kComAttributes),
    Built(kConModeForm, msg::kSelectConMode),
    BuiltLegacy(0), BuiltLegacy(1), BuiltLegacy(2), BuiltLegacy(3), BuiltLegacy(4),
    // No reference leads to these.
    Built(0x100C, msg::kAddBootOption),
    Built(0x100D, msg::kAddBootOption),
    Built(0x100F, msg::kAddDriverFromHandle),
    Built(0x1010, msg::kDriverDescriptionTitle));
// clang-format on

}  // namespace

ByteSpan BootMaintenanceForms() { return kForms; }

}  // namespace bootvane
