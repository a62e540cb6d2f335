#include "bootvane/maintenance/file_explorer.h"

#include "bootvane/devices/console_mode.h"
#include "bootvane/front/setup.h"
#include "bootvane/maintenance/forms.h"
#include "bootvane/maintenance/option_menu.h"
#include "bootvane/options/boot.h"
#include "bootvane/pages/menu_page.h"
#include "lib/base/scope.h"

namespace bootvane {
namespace {

constexpr EFI_FORM_ID kListForm = 0x101E;

// An entry that is opened or booted is an action, and a file that is to become an option a reference. Each is one of
// the slots behind its first key.
constexpr EFI_QUESTION_ID kFirstActionKey = 0x8000;
constexpr EFI_QUESTION_ID kFirstReferenceKey = 0xC000;
constexpr size_t kSlots = kFirstReferenceKey - kFirstActionKey;
// One slot stays free: the one of the entry that was opened.
constexpr size_t kMostEntries = kSlots - 1;
constexpr EFI_QUESTION_ID kReconnectKey = 1;

// The form on which a new option gets its texts.
struct OptionForm {
  OptionKind kind;
  EFI_FORM_ID id;
  EFI_STRING_ID title;
  NewOptionTexts FeData::* texts;
  size_t texts_offset;
  BOOLEAN FeData::* is_edited;
  EFI_QUESTION_ID description_key;
  EFI_QUESTION_ID optional_data_key;
  EFI_QUESTION_ID commit_key;
  EFI_QUESTION_ID discard_key;
};

// clang-format off
constexpr OptionForm kBootForm = {
    OptionKind::kBoot, 0x101F, msg::kBootDescriptionTitle,
    &FeData::NewBoot, offsetof(FeData, NewBoot), &FeData::BootFieldsEdited,
    0x110E, 0x110F, 0x1000, 0x1001};
constexpr OptionForm kDriverForm = {
    OptionKind::kDriver, 0x1020, msg::kDriverDescriptionTitle,
    &FeData::NewDriver, offsetof(FeData, NewDriver), &FeData::DriverFieldsEdited,
    0x1110, 0x1111, 0x1002, 0x1003};

constexpr auto TextField(EFI_QUESTION_ID id, EFI_STRING_ID prompt, size_t offset, ifr::Lengths lengths) {
  return ifr::String({id, prompt, msg::kBlank, EFI_IFR_FLAG_CALLBACK, kFeStorage.At(offset)}, lengths);
}

constexpr auto Declare(const OptionForm& form, const auto&... further_questions) {
  return ifr::Form(form.id, form.title,
      ifr::Subtitle(msg::kChosenFile),
      ifr::Subtitle(msg::kBlank),
      TextField(form.description_key, msg::kInputDescription, form.texts_offset, {6, 75}),
      TextField(form.optional_data_key, msg::kInputOptionalData,
                form.texts_offset + offsetof(NewOptionTexts, optional_data), {0, 120}),
      further_questions...,
      ifr::Subtitle(msg::kBlank),
      ifr::Action(Interactive(form.commit_key, msg::kCommitAndExit, msg::kBlank)),
      ifr::Action(Interactive(form.discard_key, msg::kDiscardAndExit, msg::kBlank)));
}

constexpr auto kForms = ifr::FormSet(
    {FILE_EXPLORER_FORMSET_GUID, msg::kFileExplorer, msg::kBlank, FILE_EXPLORER_FORMSET_GUID},
    ifr::VarStore(kFeStorage),
    ifr::Form(kListForm, msg::kFileExplorer, ifr::Label(kListForm), ifr::Label(ifr::kEndLabel)),
    Declare(kBootForm),
    Declare(kDriverForm,
            ifr::CheckBox({.id = kReconnectKey, .prompt = msg::kReconnect, .help = msg::kReconnect,
                           .field = kFeStorage.At(offsetof(FeData, NewDriverReconnect))},
                          EFI_IFR_CHECKBOX_DEFAULT)));
// clang-format on

const OptionForm& FormFor(FileExplorerMode mode) {
  return mode == FileExplorerMode::kAddDriverOption ? kDriverForm : kBootForm;
}

EFI_BROWSER_ACTION_REQUEST OnOptionFormChanged(const OptionForm& form, EFI_QUESTION_ID question, FeData& edited) {
  const bool is_text = question == form.description_key || question == form.optional_data_key;
  edited.*form.is_edited = is_text;
  if (is_text) return EFI_BROWSER_ACTION_REQUEST_NONE;
  if (question == form.commit_key) return EFI_BROWSER_ACTION_REQUEST_SUBMIT;
  edited.*form.texts = {};
  return EFI_BROWSER_ACTION_REQUEST_EXIT;
}

Result<void> BmmBootFile(const FileEntry& file) {
  LOAD_OPTION_RECORD option = {TRY(MakeLoadOption(file.name, TRY(file.Path())))};
  Ignore(SwitchConsoleMode(ConsoleUse::kBoot));
  gST->ConOut->ClearScreen(gST->ConOut);
  const EFI_STATUS status = BootLoadOption(option).status;
  Ignore(SwitchConsoleMode(ConsoleUse::kSetup));
  return status;
}

}  // namespace

FileExplorer::FileExplorer()
    : SetupPage({.form_set = FILE_EXPLORER_FORMSET_GUID,
                 .forms = kForms,
                 .strings = msg::kPackages,
                 .storage = &kFeStorage}) {}

Result<void> FileExplorer::Run(FileExplorerMode mode) {
  const ScopeGuard release([this] {
    entries_ = {};
    chosen_ = {};
  });
  mode_ = mode;
  TRY(BmmBuildFileExplorerPage(TRY(BmmFindFileSystems())));
  return ShowFormSet(HiiHandle(), &FormSetGuid());
}

Result<void> FileExplorer::BmmBuildFileExplorerPage(Vector<FileEntry> entries) {
  entries_ = std::move(entries);
  entries_.Truncate(kMostEntries);
  labels_.Rewind(HiiHandle());
  HII_OPCODE_BUFFER list;
  for (size_t index = 0; index < entries_.size(); ++index) {
    const EFI_STRING_ID label = TRY(labels_.Add(entries_[index].label));
    const auto slot = static_cast<EFI_QUESTION_ID>(SlotOf(index));
    if (entries_[index].kind == FileEntry::Kind::kDirectory || mode_ == FileExplorerMode::kBootFromFile) {
      HiiOpCodeAddAction(list, Interactive(kFirstActionKey + slot, label, msg::kBlank));
    } else {
      HiiOpCodeAddGoto(list, FormFor(mode_).id, Interactive(kFirstReferenceKey + slot, label, msg::kBlank));
    }
  }
  return ReplaceBetweenLabels(kListForm, kListForm, list);
}

size_t FileExplorer::SlotOf(size_t index) const { return (first_slot_ + index) % kSlots; }

std::optional<size_t> FileExplorer::EntryOf(EFI_QUESTION_ID question, EFI_QUESTION_ID first_key) const {
  const std::optional<size_t> slot = IndexAmong(question, first_key, kSlots);
  if (!slot) return std::nullopt;
  const size_t index = (*slot + kSlots - first_slot_) % kSlots;
  return index < entries_.size() ? std::optional(index) : std::nullopt;
}

// The explorer is left after a boot, and when a directory can't be listed. The browser and the display keep the
// highlight on the question that was chosen; the new listing starts behind its slot, so that no question of the new
// listing has its id and the highlight starts on the first entry.
EFI_BROWSER_ACTION_REQUEST FileExplorer::Open(size_t index) {
  const FileEntry& entry = entries_[index];
  if (entry.kind != FileEntry::Kind::kDirectory) {
    Ignore(BmmBootFile(entry));
    return EFI_BROWSER_ACTION_REQUEST_EXIT;
  }
  Result<Vector<FileEntry>> entries = BmmListDirectory(entry);
  if (!entries) return EFI_BROWSER_ACTION_REQUEST_EXIT;
  first_slot_ = SlotOf(index + 1);
  return BmmBuildFileExplorerPage(*std::move(entries)) ? EFI_BROWSER_ACTION_REQUEST_NONE
                                                       : EFI_BROWSER_ACTION_REQUEST_EXIT;
}

// Texts that the user has typed for another file are kept.
Result<void> FileExplorer::Choose(const FileEntry& file, FeData& edited) {
  const OptionForm& form = FormFor(mode_);
  if (!(edited.*form.is_edited)) edited.*form.texts = {};
  chosen_ = TRY(file.Path());
  return SetText(msg::kChosenFile, file.label);
}

Result<EFI_BROWSER_ACTION_REQUEST> FileExplorer::Callback(const BrowserEvent& event) {
  const bool has_changed = event.action == EFI_BROWSER_ACTION_CHANGED;
  if (!has_changed && event.action != EFI_BROWSER_ACTION_CHANGING) return Error(EFI_UNSUPPORTED);
  const std::optional<size_t> opened = EntryOf(event.question, kFirstActionKey);
  if (has_changed && opened) return Open(*opened);

  FeData edited = {};
  TRY(ReadBrowserData(MutableBytesOf(edited)));
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  const std::optional<size_t> chosen = EntryOf(event.question, kFirstReferenceKey);
  if (!has_changed && chosen) TRY(Choose(entries_[*chosen], edited));
  if (has_changed && event.question < kFirstActionKey) {
    request = OnOptionFormChanged(FormFor(mode_), event.question, edited);
  }
  TRY(WriteBrowserData(BytesOf(edited)));
  return request;
}

Result<void> FileExplorer::Commit(const Changes& changes) {
  FeData edited = {};
  TRY(changes.ApplyTo(MutableBytesOf(edited)));
  for (const OptionForm* form : {&kBootForm, &kDriverForm}) {
    NewOptionTexts& texts = edited.*form->texts;
    if (texts.description[0] == 0 && texts.optional_data[0] == 0) continue;
    if (chosen_.empty()) return Error(EFI_NOT_READY);
    TRY(BmmAddOption(form->kind, chosen_, texts, form->kind == OptionKind::kDriver && edited.NewDriverReconnect != 0));
    texts = {};
  }
  // The user may stay on the form, and must not add the option twice.
  Ignore(WriteBrowserData(BytesOf(edited)));
  return {};
}

}  // namespace bootvane
