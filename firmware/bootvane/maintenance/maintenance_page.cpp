#include "bootvane/maintenance/maintenance_page.h"

#include "bootvane/front/setup.h"
#include "bootvane/maintenance/page_builder.h"
#include "bootvane/settings.h"
#include "lib/base/scope.h"

namespace bootvane {
namespace {

// The position in a list of the storage that a question stands for, if it is one of that list's.
std::optional<size_t> PositionIn(const ByteList& list, const BmmData& data, EFI_QUESTION_ID question) {
  return IndexAmong(question, kFirstFieldKey + static_cast<size_t>(list.data() - BytesOf(data).data()), list.size());
}

}  // namespace

MaintenancePage::MaintenancePage()
    : SetupPage({.form_set = BOOT_MAINTENANCE_MANAGER_FORMSET_GUID,
                 .forms = BootMaintenanceForms(),
                 .strings = msg::kPackages,
                 .storage = &kBmmStorage}) {}

Result<void> MaintenancePage::Visit(FileExplorer& explorer) {
  const ScopeGuard release([this] { menus_ = {}; });
  // The time-out is set anew at every start, so its variable is not read.
  committed_.AutoBootTimeout = kBootTimeoutSeconds;
  for (;;) {
    TRY(Reload());
    page_ = kMainForm;
    errand_.reset();
    const Result<void> shown = ShowFormSet(HiiHandle(), &FormSetGuid());
    if (!errand_) return shown;
    Ignore(explorer.Run(*errand_));
  }
}

Result<void> MaintenancePage::Reload() {
  menus_ = TRY(BmmMenus::Load());
  const UINT16 timeout = committed_.AutoBootTimeout;
  committed_ = menus_.Read();
  committed_.AutoBootTimeout = timeout;
  // Restoring the defaults reaches forms that are not shown, and this one's default is a position in the old menu.
  Ignore(ReplaceBetweenLabels(kBootNextForm, kBootNextForm, {}));
  return {};
}

Result<void> MaintenancePage::Load(MutableByteSpan storage) {
  WriteAt(storage, 0, committed_);
  return {};
}

// After a failure the menus stay as they were, since the browser's copy still counts positions in them.
Result<void> MaintenancePage::Commit(const Changes& changes) {
  BmmData edited = committed_;
  TRY(changes.ApplyTo(MutableBytesOf(edited)));
  TRY(menus_.Write(committed_, edited));
  committed_.AutoBootTimeout = edited.AutoBootTimeout;
  TRY(Reload());

  // The user may stay on the form, whose entries have moved.
  edited = committed_;
  if (page_ != kMainForm) Ignore(BmmBuildPageBody(page_, edited));
  Ignore(WriteBrowserData(BytesOf(edited)));
  return {};
}

Result<EFI_BROWSER_ACTION_REQUEST> MaintenancePage::Callback(const BrowserEvent& event) {
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  if (event.action == EFI_BROWSER_ACTION_FORM_OPEN && event.question == kBootOptionsForm) {
    if (FindProtocol<LEGACY_BOOT_PROTOCOL>() != nullptr) {
      TRY(ReplaceBetweenLabels(kBootOptionsForm, kLegacyLinksLabel, LegacyOrderLinks()));
    }
    return request;
  }
  const bool has_changed = event.action == EFI_BROWSER_ACTION_CHANGED;
  if (!has_changed && event.action != EFI_BROWSER_ACTION_CHANGING) return Error(EFI_UNSUPPORTED);
  if (has_changed && event.question == kResetKey) {
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    return Error(EFI_UNSUPPORTED);
  }

  BmmData edited = committed_;
  TRY(ReadBrowserData(MutableBytesOf(edited)));
  if (has_changed) {
    request = OnChanged(event, edited);
  } else {
    TRY(OnChanging(event.question, edited));
  }
  TRY(WriteBrowserData(BytesOf(edited)));
  return request;
}

Result<void> MaintenancePage::OnChanging(EFI_QUESTION_ID question, BmmData& edited) {
  if (question == kAddBootOptionKey) errand_ = FileExplorerMode::kAddBootOption;
  if (question == kAddDriverOptionKey) errand_ = FileExplorerMode::kAddDriverOption;
  if (question == kBootFromFileKey) errand_ = FileExplorerMode::kBootFromFile;
  if (const std::optional<size_t> terminal = IndexAmong(question, kFirstTerminalKey, kListPlaces)) {
    terminal_ = *terminal;
    return BmmBuildPageBody(kComAttributeForm, edited);
  }
  return PageBuilder::Builds(question) ? BmmBuildPageBody(question, edited) : Result<void>();
}

EFI_BROWSER_ACTION_REQUEST MaintenancePage::OnChanged(const BrowserEvent& event, BmmData& edited) {
  if (event.question == kCommitKey) return EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT;
  if (event.question == kDiscardKey) {
    BmmDiscardPageChanges(edited);
    return EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT;
  }
  for (DeleteMarks* marks : {&edited.BootOptionDel, &edited.DriverOptionDel}) {
    if (const auto index = PositionIn(marks->deletes, edited, event.question)) {
      marks->touched[*index] = event.value.u8 != 0;
    }
  }
  for (size_t type = 0; type < kLegacyTypes; ++type) {
    const size_t positions = menus_.legacy[type].Positions();
    const std::optional<size_t> position = PositionIn(edited.LegacyOrder[type], edited, event.question);
    if (!position || *position >= positions) continue;
    BmmLegacyReorder(std::span(legacy_order_).first(positions), *position, event.value.u8);
    edited.LegacyOrder[type] = legacy_order_;
    event.value.u8 = legacy_order_[*position];
  }
  return EFI_BROWSER_ACTION_REQUEST_NONE;
}

// The form is emptied first, so that a failure leaves no questions about entries that have moved.
Result<void> MaintenancePage::BmmBuildPageBody(EFI_FORM_ID form, BmmData& edited) {
  TRY(ReplaceBetweenLabels(form, form, {}));
  page_ = form;
  HiiStringPool& strings = form == kComAttributeForm ? terminal_strings_ : page_strings_;
  strings.Rewind(HiiHandle());
  const HII_OPCODE_BUFFER page = TRY(PageBuilder(menus_, edited, strings).Build(form, terminal_));
  if (const auto type = IndexAmong(form, kFirstLegacyForm, kLegacyTypes)) legacy_order_ = edited.LegacyOrder[*type];
  return ReplaceBetweenLabels(form, form, page);
}

void MaintenancePage::BmmDiscardPageChanges(BmmData& edited) const {
  switch (page_) {
    case kBootDeleteForm: edited.BootOptionDel = {}; break;
    case kDriverDeleteForm: edited.DriverOptionDel = {}; break;
    case kBootOrderForm: edited.BootOptionOrder = committed_.BootOptionOrder; break;
    case kDriverOrderForm: edited.DriverOptionOrder = committed_.DriverOptionOrder; break;
    case kBootNextForm: edited.BootNextIndex = committed_.BootNextIndex; break;
    case kTimeoutForm: edited.AutoBootTimeout = committed_.AutoBootTimeout; break;
    default: break;
  }
}

}  // namespace bootvane
