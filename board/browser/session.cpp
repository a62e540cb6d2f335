#include "board/browser/session.h"

#include <algorithm>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "lib/services/protocol.h"
#include "uefi/hii_database.h"

namespace board {
namespace {

std::vector<UINT8> Export(EFI_HII_HANDLE handle) {
  const auto* database = FindProtocol<EFI_HII_DATABASE_PROTOCOL>();
  UINTN size = 0;
  database->ExportPackageLists(database, handle, &size, nullptr);
  std::vector<UINT8> list(size);
  if (size != 0)
    database->ExportPackageLists(database, handle, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()));
  return list;
}

}  // namespace

Result<void> Session::Run(EFI_FORM_ID first_form) {
  if (FindProtocol<FORM_DISPLAY_PROTOCOL>() == nullptr) return EFI_UNSUPPORTED;
  Reparse();
  if (forms_.outer.empty()) return EFI_NOT_FOUND;
  wanted_ = forms_.guid;
  const auto* database = FindProtocol<EFI_HII_DATABASE_PROTOCOL>();
  EFI_HANDLE driver = nullptr;
  database->GetPackageListHandle(database, handle_, &driver);
  settings_.emplace(forms_, driver);
  Reparse();

  trail_ = {{first_form}};
  Result<void> outcome;
  while (outcome && CurrentForm() != nullptr) outcome = Step();
  if (auto* display = FindProtocol<FORM_DISPLAY_PROTOCOL>()) display->FormDisplayEnd();
  return outcome;
}

void Session::Reparse() { forms_ = FormSet::Parse(Export(handle_), wanted_).value_or(FormSet()); }

const Form* Session::CurrentForm() const { return trail_.empty() ? nullptr : forms_.FindForm(trail_.back().form); }

Result<void> Session::Step() {
  if (!std::exchange(trail_.back().is_open, true)) {
    OpenForm(*CurrentForm());
    return {};
  }
  const DisplayUserInput input = TRY(Show(0));
  const std::optional<Place> place = records_->PlaceOf(input.Highlighted);
  if (place) trail_.back().highlight = *place;
  if (input.Action == 0 && place) Choose(CurrentForm()->statements[place->index], input.NewValue);
  if (input.NewValue.Buffer != nullptr) {
    // It may be a secret.
    std::fill_n(input.NewValue.Buffer, input.NewValue.BufferBytes, 0);
    gBS->FreePool(input.NewValue.Buffer);
  }
  if (input.Action != 0) CarryOutAction(input.Action, input.DefaultId);
  if (chosen_) chosen_->Type() == EFI_IFR_TYPE_REF ? Follow() : Change(input.NewValue.Value.string);
  chosen_.reset();
  Reparse();
  return {};
}

void Session::OpenForm(const Form& form) {
  for (const Statement& statement : form.statements) {
    if (!statement.HasFlag(EFI_IFR_FLAG_CALLBACK)) continue;
    chosen_ = statement;
    value_ = settings_->Read(statement);
    Call(EFI_BROWSER_ACTION_FORM_OPEN);
  }
  chosen_.reset();
  Reparse();
}

Result<DisplayUserInput> Session::Show(UINT32 status) {
  auto* display = FindProtocol<FORM_DISPLAY_PROTOCOL>();
  if (display == nullptr || CurrentForm() == nullptr) return Error(EFI_UNSUPPORTED);
  DisplayFormData& data =
      records_.emplace(forms_, *CurrentForm(), *settings_, hot_keys_, trail_.back().highlight).Data();
  data.HiiHandle = handle_;
  data.ScreenArea = screen_;
  data.BrowserStatus = status;
  DisplayUserInput input = {};
  TRY(display->FormDisplayShowForm(&data, &input));
  return input;
}

void Session::Choose(const Statement& statement, const DisplayHiiValue& answer) {
  if (statement.Question() == nullptr || statement.HasFlag(EFI_IFR_FLAG_READ_ONLY)) return;
  const bool is_buffer = statement.Type() == EFI_IFR_TYPE_STRING || statement.Type() == EFI_IFR_TYPE_BUFFER;
  if (is_buffer && answer.Buffer == nullptr) return;
  const ByteSpan bytes = is_buffer ? BytesAt(answer.Buffer, answer.BufferBytes) : BytesOf(answer.Value);
  chosen_ = statement;
  value_.assign(bytes.begin(), bytes.end());
  value_.resize(statement.Width());
}

std::optional<Session::Request> Session::Call(EFI_BROWSER_ACTION action, EFI_STRING_ID text) {
  const auto* access = settings_->Access();
  Request request = EFI_BROWSER_ACTION_REQUEST_NONE;
  if (access == nullptr || !chosen_->HasFlag(EFI_IFR_FLAG_CALLBACK)) return request;

  // A text is passed by its id.
  const bool is_text = chosen_->Type() == EFI_IFR_TYPE_STRING;
  argument_ = is_text ? Value() : value_;
  argument_.resize(std::max(argument_.size(), sizeof(EFI_IFR_TYPE_VALUE)));
  auto* argument = reinterpret_cast<EFI_IFR_TYPE_VALUE*>(argument_.data());
  if (is_text) argument->string = text;

  const EFI_STATUS status = access->Callback(access, action, chosen_->Id(), chosen_->Type(), argument, &request);
  if (status == EFI_UNSUPPORTED) return EFI_BROWSER_ACTION_REQUEST_NONE;
  if (EFI_ERROR(status)) return std::nullopt;
  if (!is_text) std::copy_n(argument_.begin(), value_.size(), value_.begin());
  return request;
}

// A form that is not there ends the session: that is how pages hand a choice to their caller.
void Session::Follow() {
  if (!Call(EFI_BROWSER_ACTION_CHANGING)) return;
  const auto& reference = chosen_->opcode.As<EFI_IFR_REF2>();
  const Visit visit = {.form = reference.FormId != 0 ? reference.FormId : trail_.back().form,
                       .highlight = {reference.QuestionId}};
  // Going to a form on the way here is going back to it.
  const auto earlier = std::ranges::find(trail_, forms_.FindForm(visit.form),
                                         [this](const Visit& step) { return forms_.FindForm(step.form); });
  trail_.erase(earlier, trail_.end());
  trail_.push_back(visit);
}

void Session::Change(EFI_STRING_ID text) {
  if (!Call(EFI_BROWSER_ACTION_CHANGING, text)) return;
  settings_->Write(*chosen_, value_);
  const EFI_IFR_TYPE_VALUE stored = TypeValueOf(value_);
  const std::optional<Request> request = Call(EFI_BROWSER_ACTION_CHANGED, text);
  if (!request) return;
  // Otherwise the callback may have set the whole storage, this question included.
  if (TypeValueOf(value_).u64 != stored.u64) settings_->Write(*chosen_, value_);
  Reparse();
  CarryOut(*request);
}

void Session::CarryOut(Request request) {
  switch (request) {
    case EFI_BROWSER_ACTION_REQUEST_RESET: needs_reset_ = true; [[fallthrough]];
    case EFI_BROWSER_ACTION_REQUEST_EXIT: trail_.clear(); break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT:
      if (Commit()) trail_.clear();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
      if (Commit()) GoBack();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
      settings_->Discard();
      GoBack();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY: Commit(); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD: settings_->Discard(); break;
  }
}

void Session::CarryOutAction(UINT32 action, EFI_DEFAULT_ID default_id) {
  if ((action & DISPLAY_ACTION_DISCARD) != 0) settings_->Discard();
  if ((action & DISPLAY_ACTION_DEFAULT) != 0) ApplyDefaults(default_id);
  if ((action & DISPLAY_ACTION_SUBMIT) != 0 && !Commit()) return;
  if ((action & DISPLAY_ACTION_RESET) != 0) gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  if ((action & DISPLAY_ACTION_FORM_EXIT) != 0) LeaveForm();
  if ((action & DISPLAY_ACTION_EXIT) != 0) trail_.clear();
}

void Session::GoBack() {
  trail_.pop_back();
  if (!trail_.empty()) trail_.back().is_open = false;
}

void Session::LeaveForm() {
  auto* display = FindProtocol<FORM_DISPLAY_PROTOCOL>();
  if (trail_.size() == 1 && settings_->IsModified() && display != nullptr) {
    const UINT32 choice = display->FormDisplayConfirmChanges();
    if (choice == DISPLAY_ACTION_NONE || (choice == DISPLAY_ACTION_SUBMIT && !Commit())) return;
  }
  GoBack();
}

// Whether the user is done with the changes: they were taken, or else given up.
bool Session::Commit() {
  bool changes_need_reset = false;
  for (const Form& form : forms_.forms) {
    changes_need_reset |= std::ranges::any_of(form.statements, [this](const Statement& statement) {
      return statement.HasFlag(EFI_IFR_FLAG_RESET_REQUIRED) && settings_->IsModified(statement);
    });
  }
  if (settings_->Commit()) {
    needs_reset_ |= changes_need_reset;
    return true;
  }
  const Result<DisplayUserInput> input = Show(DISPLAY_STATUS_SUBMIT_FAIL);
  if (input && input->Action != DISPLAY_ACTION_DISCARD) return false;
  settings_->Discard();
  return true;
}

void Session::ApplyDefaults(EFI_DEFAULT_ID store) {
  for (const Form& form : forms_.forms) {
    for (const Statement& statement : form.statements) {
      if (const std::optional<Value> value = statement.Default(store)) settings_->Write(statement, *value);
    }
  }
}

}  // namespace board
