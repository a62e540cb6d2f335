#include "board/devices/console/text_input.h"

#include <algorithm>

#include "board/core/machine.h"
#include "lib/base/tables.h"

namespace board {
namespace {

// An image that finds no key this often, and prints nothing in between, is polling. After this long it always will be.
constexpr size_t kMissesOfPolling = 50;
constexpr std::chrono::seconds kHopelessPolling{1};

// A state that a registration leaves invalid matches any.
bool Matches(const EFI_KEY_DATA& wanted, const EFI_KEY_DATA& stroke) {
  const EFI_KEY_STATE& state = wanted.KeyState;
  return wanted.Key.ScanCode == stroke.Key.ScanCode && wanted.Key.UnicodeChar == stroke.Key.UnicodeChar &&
         ((state.KeyShiftState & EFI_SHIFT_STATE_VALID) == 0 || state.KeyShiftState == stroke.KeyState.KeyShiftState) &&
         (state.KeyToggleState & ~EFI_TOGGLE_STATE_VALID) == 0;
}

bool IsSame(const EFI_KEY_DATA& a, const EFI_KEY_DATA& b) {
  return a.Key.ScanCode == b.Key.ScanCode && a.Key.UnicodeChar == b.Key.UnicodeChar &&
         a.KeyState.KeyShiftState == b.KeyState.KeyShiftState && a.KeyState.KeyToggleState == b.KeyState.KeyToggleState;
}

}  // namespace

TextInput::TextInput(Keyboard& keyboard, Pace pace)
    : keyboard_(keyboard),
      pace_(pace),
      protocol_{{.Reset = Member<&TextInput::Reset>::Call,
                 .ReadKeyStroke = Member<&TextInput::ReadKeyStroke>::Call,
                 .WaitForKey = nullptr},
                this},
      ex_protocol_{{.Reset = Member<&TextInput::Reset>::Call,
                    .ReadKeyStrokeEx = Member<&TextInput::ReadKeyStrokeEx>::Call,
                    .WaitForKeyEx = nullptr,
                    .SetState = Member<&TextInput::SetState>::Call,
                    .RegisterKeyNotify = Member<&TextInput::RegisterKeyNotify>::Call,
                    .UnregisterKeyNotify = Member<&TextInput::UnregisterKeyNotify>::Call},
                   this} {
  gBS->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, CheckForKey, this, &protocol_.WaitForKey);
  gBS->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, CheckForKey, this, &ex_protocol_.WaitForKeyEx);
  gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RunNotifications, this, &announce_);
}

bool TextInput::StrikeTypedKeys() {
  bool struck = false;
  while (is_listening_ && StrikeNextKey()) struck = true;
  return struck;
}

void TextInput::OnIdle(Idle& idle) {
  idled_ = true;
  idle.progressed |= StrikeTypedKeys();
  if (is_listening_) keyboard_.Watch(idle);

  const bool waits = idle.kind == Idle::Kind::kWait;
  const bool wants_key =
      waits ? std::ranges::any_of(idle.events, [this](EFI_EVENT event) { return IsKeyEvent(event); }) : misses_ > 0;
  if (!wants_key) return;
  if (!unread_.empty() || keyboard_.HasKey()) {
    idle.progressed |= waits;
  } else if (keyboard_.Exhausted()) {
    if (CanOnlyWaitForKey(idle)) EndProcess(kExitShutdown);
  } else {
    keyboard_.Watch(idle);
    idle.hold_clock = true;
    idle.linger |= misses_ >= kMissesOfPolling;
  }
}

bool TextInput::IsKeyEvent(EFI_EVENT event) const {
  return event == protocol_.WaitForKey || event == ex_protocol_.WaitForKeyEx;
}

bool TextInput::CanOnlyWaitForKey(const Idle& idle) const {
  if (idle.kind == Idle::Kind::kWait) {
    return std::ranges::all_of(idle.events, [this](EFI_EVENT event) { return IsKeyEvent(event); });
  }
  return misses_ >= kMissesOfPolling && Now() - first_miss_ >= kHopelessPolling;
}

bool TextInput::AskForKey() {
  const bool due = std::exchange(idled_, false) || is_listening_;
  if (unread_.empty() && due) StrikeNextKey();
  if (!unread_.empty()) return true;
  if (misses_++ == 0) first_miss_ = Now();
  return false;
}

bool TextInput::StrikeNextKey() {
  const std::optional<EFI_KEY_DATA> key = keyboard_.TakeKey();
  if (!key) return false;
  misses_ = 0;
  unread_.push_back(*key);
  unannounced_.push_back(*key);
  gBS->SignalEvent(announce_);
  return true;
}

EFI_STATUS TextInput::Reset(BOOLEAN /*extended_verification*/) {
  unread_.clear();
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::ReadKeyStroke(EFI_INPUT_KEY* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA stroke{};
  const EFI_STATUS status = ReadKeyStrokeEx(&stroke);
  if (status == EFI_SUCCESS) *key = stroke.Key;
  return status;
}

EFI_STATUS TextInput::ReadKeyStrokeEx(EFI_KEY_DATA* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (!AskForKey()) {
    *key = {};
    NoteEmptyPoll();
    return EFI_NOT_READY;
  }
  *key = unread_.front();
  unread_.pop_front();
  NoteProgress();
  return EFI_SUCCESS;
}

// A terminal has no lock keys to set.
EFI_STATUS TextInput::SetState(const EFI_KEY_TOGGLE_STATE* state) {
  return state == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}

// The handle is pool of the caller, so a registration that outlives its image shows as a leak.
EFI_STATUS TextInput::RegisterKeyNotify(const EFI_KEY_DATA* key, EFI_KEY_NOTIFY_FUNCTION function, void** handle) {
  if (key == nullptr || function == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  const auto same = std::ranges::find_if(
      notifications_, [&](const Notification& other) { return other.function == function && IsSame(other.key, *key); });
  if (same != notifications_.end()) {
    *handle = same->handle;
    return EFI_SUCCESS;
  }
  void* created = AllocateForCaller(sizeof(Notification));
  if (created == nullptr) return EFI_OUT_OF_RESOURCES;
  notifications_.push_back({created, *key, function});
  *handle = created;
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::UnregisterKeyNotify(void* handle) {
  const auto found = std::ranges::find(notifications_, handle, &Notification::handle);
  if (found == notifications_.end()) return EFI_INVALID_PARAMETER;
  notifications_.erase(found);
  return gBS->FreePool(handle);
}

void EFIAPI TextInput::CheckForKey(EFI_EVENT event, void* context) {
  if (static_cast<TextInput*>(context)->AskForKey()) gBS->SignalEvent(event);
}

// A function may register and unregister, and may never return: this frame owns nothing.
void EFIAPI TextInput::RunNotifications(EFI_EVENT /*event*/, void* context) {
  TextInput& input = *static_cast<TextInput*>(context);
  while (!input.unannounced_.empty()) {
    const EFI_KEY_DATA stroke = input.unannounced_.front();
    input.unannounced_.pop_front();
    for (size_t i = 0; i < input.notifications_.size();) {
      const Notification notification = input.notifications_[i];
      if (EFI_KEY_DATA copy = stroke; Matches(notification.key, stroke)) notification.function(&copy);
      if (i < input.notifications_.size() && input.notifications_[i].handle == notification.handle) ++i;
    }
  }
}

}  // namespace board
