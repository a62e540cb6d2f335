// One visit to a form set: its forms are shown, and the user's answers carried out, until the user or the page leaves.
#pragma once

#include "board/browser/records.h"

namespace board {

// A driver may reset the machine from any callback, and then no frame is unwound. So all that is alive across a call
// to a driver is a member, and the browser keeps its sessions where power-off finds them.
class Session {
 public:
  Session(EFI_HII_HANDLE handle, std::optional<EFI_GUID> form_set, const EFI_SCREEN_DESCRIPTOR* screen,
          const std::vector<HotKey>& hot_keys)
      : handle_(handle), wanted_(form_set), screen_(screen), hot_keys_(hot_keys) {}

  // EFI_NOT_FOUND when there is no such form set, and EFI_UNSUPPORTED without a display engine.
  Result<void> Run(EFI_FORM_ID first_form);

  bool NeedsReset() const { return needs_reset_; }
  Value* FindEdited(const EFI_GUID* guid, const CHAR16* name) {
    return settings_ ? settings_->FindEdited(guid, name) : nullptr;
  }

 private:
  struct Visit {
    EFI_FORM_ID form;
    Place highlight = {};
    bool is_open = false;
  };
  using Request = EFI_BROWSER_ACTION_REQUEST;

  // Callbacks rewrite forms at will.
  void Reparse();
  const Form* CurrentForm() const;

  Result<void> Step();
  void OpenForm(const Form& form);
  Result<DisplayUserInput> Show(UINT32 status);

  void Choose(const Statement& statement, const DisplayHiiValue& answer);
  void Follow();
  void Change(EFI_STRING_ID text);
  // Tells the driver of `chosen_`, with `value_`, which it may change. None when it refuses.
  std::optional<Request> Call(EFI_BROWSER_ACTION action, EFI_STRING_ID text = 0);

  void CarryOut(Request request);
  void CarryOutAction(UINT32 action, EFI_DEFAULT_ID default_id);
  void GoBack();
  void LeaveForm();
  bool Commit();
  void ApplyDefaults(EFI_DEFAULT_ID store);

  EFI_HII_HANDLE handle_;
  std::optional<EFI_GUID> wanted_;
  const EFI_SCREEN_DESCRIPTOR* screen_;
  const std::vector<HotKey>& hot_keys_;

  FormSet forms_;
  std::optional<Settings> settings_;
  std::optional<Records> records_;
  // The way to the current form, which is last. The session ends when it is empty.
  std::vector<Visit> trail_;
  bool needs_reset_ = false;

  std::optional<Statement> chosen_;
  Value value_;
  Value argument_;
};

}  // namespace board
