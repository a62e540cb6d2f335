#include "bootvane/front/front_form.h"

#include "bootvane/front/banner.h"
#include "bootvane/front/setup.h"
#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "bootvane/text/language.h"
#include "lib/base/text.h"
#include "lib/hii/protocols.h"

namespace bootvane {
namespace {

constexpr EFI_FORM_ID kForm = 0x1000;
constexpr UINT16 kLanguageLabel = 0x1000;

// There are no such forms: going to one ends the showing, and the caller then opens the page.
constexpr EFI_FORM_ID kBootManagerForm = 3;
constexpr EFI_FORM_ID kDeviceManagerForm = 4;
constexpr EFI_FORM_ID kMaintenanceForm = 5;

constexpr ifr::Question Choice(EFI_QUESTION_ID key, EFI_STRING_ID prompt, EFI_STRING_ID help) {
  return {.id = key, .prompt = prompt, .help = help, .flags = EFI_IFR_FLAG_CALLBACK};
}

// clang-format off
constexpr auto kForms = ifr::FormSet(
    {FRONT_PAGE_FORMSET_GUID, msg::kFrontPageTitle, msg::kBlank, FRONT_PAGE_FORMSET_GUID},
    ifr::Form(kForm, msg::kFrontPageTitle,
        ifr::Banner(msg::kBannerProduct, 1, IfrBannerAlignment::kLeft),
        ifr::Banner(msg::kBannerProcessor, 2, IfrBannerAlignment::kLeft),
        ifr::Banner(msg::kBannerSpeed, 2, IfrBannerAlignment::kRight),
        ifr::Banner(msg::kBannerFirmware, 3, IfrBannerAlignment::kLeft),
        ifr::Banner(msg::kBannerMemory, 3, IfrBannerAlignment::kRight),
        ifr::Action(Choice(FrontForm::kContinueKey, msg::kContinue, msg::kContinueHelp)),
        ifr::Label(kLanguageLabel),
        ifr::Label(ifr::kEndLabel),
        ifr::Goto(kBootManagerForm,
                  Choice(FrontForm::kBootManagerKey, msg::kOpenBootManager, msg::kOpenBootManagerHelp)),
        ifr::Goto(kDeviceManagerForm,
                  Choice(FrontForm::kDeviceManagerKey, msg::kOpenDeviceManager, msg::kOpenDeviceManagerHelp)),
        ifr::Goto(kMaintenanceForm,
                  Choice(FrontForm::kMaintenanceKey, msg::kOpenMaintenance, msg::kOpenMaintenanceHelp))));
// clang-format on

bool LeadsToPage(EFI_QUESTION_ID key) {
  return key == FrontForm::kBootManagerKey || key == FrontForm::kDeviceManagerKey || key == FrontForm::kMaintenanceKey;
}

}  // namespace

FrontForm::FrontForm() : SetupPage({.form_set = FRONT_PAGE_FORMSET_GUID, .forms = kForms, .strings = msg::kPackages}) {}

Result<EFI_QUESTION_ID> FrontForm::Show() {
  // The page is of use without either.
  Ignore(RebuildLanguageQuestion());
  Ignore(FrontPageSystemStrings(HiiHandle()));
  gPageCallbackKey = 0;
  Report(Progress::kInputWait);
  TRY(ShowFormSet(HiiHandle(), &FRONT_PAGE_FORMSET_GUID));
  return gPageCallbackKey;
}

Result<EFI_BROWSER_ACTION_REQUEST> FrontForm::Callback(const BrowserEvent& event) {
  if (event.action == EFI_BROWSER_ACTION_CHANGING) {
    gPageCallbackKey = LeadsToPage(event.question) ? event.question : 0;
    return EFI_BROWSER_ACTION_REQUEST_NONE;
  }
  if (event.action != EFI_BROWSER_ACTION_CHANGED) return Error(EFI_UNSUPPORTED);
  gPageCallbackKey = event.question;
  if (event.question == kLanguageKey) ChooseLanguage(event.value.u8);
  const bool leaves = event.question == kContinueKey || event.question == kLanguageKey;
  return leaves ? EFI_BROWSER_ACTION_REQUEST_EXIT : EFI_BROWSER_ACTION_REQUEST_NONE;
}

Result<void> FrontForm::RebuildLanguageQuestion() {
  Result<AsciiString> published = ReadLanguageVariable(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE);
  languages_ = published ? *std::move(published) : TRY(AsciiString::Copy(kPlatformLanguages));
  const AsciiString current = TRY(PlatformLanguage());

  language_names_.Rewind(HiiHandle());
  HII_OPCODE_BUFFER options;
  size_t index = 0;
  for (const AsciiView code : Split(languages_, ';')) {
    if (index > UINT8_MAX) break;
    const EFI_STRING_ID name = TRY(language_names_.Add(TRY(NameOfLanguage(code))));
    HiiOpCodeAddOneOfOption(options, name, current == code ? EFI_IFR_OPTION_DEFAULT : 0, EFI_IFR_TYPE_NUM_SIZE_8,
                            index++);
  }
  HII_OPCODE_BUFFER question;
  HiiOpCodeAddOneOf(question, Choice(kLanguageKey, msg::kSelectLanguage, msg::kSelectLanguageHelp),
                    EFI_IFR_NUMERIC_SIZE_1, options);
  return ReplaceBetweenLabels(kForm, kLanguageLabel, question);
}

// What the language calls itself; its code, if the database has no package for just that one.
Result<String> FrontForm::NameOfLanguage(AsciiView code) const {
  const AsciiString language = TRY(AsciiString::Copy(code));
  CHAR16 none = 0;
  UINTN size = 0;
  const EFI_STATUS probed = gHiiStringProtocol->GetString(gHiiStringProtocol, language.CStr(), HiiHandle(),
                                                          msg::kLanguageName, &none, &size, nullptr);
  return probed == EFI_BUFFER_TOO_SMALL ? HiiStringGet(HiiHandle(), msg::kLanguageName, code) : ToUcs2(code);
}

void FrontForm::ChooseLanguage(size_t index) const {
  for (const AsciiView code : Split(languages_, ';')) {
    if (index-- == 0) return WriteLanguageVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, code);
  }
}

}  // namespace bootvane
