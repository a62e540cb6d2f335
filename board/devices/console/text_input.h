// The simple text input and input-ex protocols, over a keyboard.
#pragma once

#include <deque>
#include <vector>

#include "board/devices/console/keyboard.h"
#include "lib/base/served.h"

namespace board {

// A person's keys are struck as they arrive. Scripted keys are held back and struck one at a time, when an image that
// has idled asks for one: so no reset or drain loses them, and no notification runs ahead of the script.
//
// The process ends once the keyboard is exhausted and an image can only wait for a key, or does nothing but poll.
class TextInput {
 public:
  enum class Pace { kLive, kScripted };

  TextInput(Keyboard& keyboard, Pace pace);
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* protocol() { return protocol_.get(); }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* ex_protocol() { return ex_protocol_.get(); }

  // Before the console is connected nobody can have registered for a key, so even a person's keys are held back.
  void OnConnected() { is_listening_ = pace_ == Pace::kLive; }
  // Whether there were any.
  bool StrikeTypedKeys();
  void OnIdle(Idle& idle);
  // The image is doing more than polling for keys.
  void NoteOtherWork() { misses_ = 0; }

 private:
  struct Notification {
    void* handle;
    EFI_KEY_DATA key;
    EFI_KEY_NOTIFY_FUNCTION function;
  };

  EFI_STATUS Reset(BOOLEAN extended_verification);
  EFI_STATUS ReadKeyStroke(EFI_INPUT_KEY* key);
  EFI_STATUS ReadKeyStrokeEx(EFI_KEY_DATA* key);
  EFI_STATUS SetState(const EFI_KEY_TOGGLE_STATE* state);
  EFI_STATUS RegisterKeyNotify(const EFI_KEY_DATA* key, EFI_KEY_NOTIFY_FUNCTION function, void** handle);
  EFI_STATUS UnregisterKeyNotify(void* handle);
  static void EFIAPI CheckForKey(EFI_EVENT event, void* context);
  static void EFIAPI RunNotifications(EFI_EVENT event, void* context);

  bool AskForKey();
  bool StrikeNextKey();
  bool IsKeyEvent(EFI_EVENT event) const;
  bool CanOnlyWaitForKey(const Idle& idle) const;

  Keyboard& keyboard_;
  Pace pace_;
  bool is_listening_ = false;
  std::deque<EFI_KEY_DATA> unread_;
  std::deque<EFI_KEY_DATA> unannounced_;
  std::vector<Notification> notifications_;
  EFI_EVENT announce_ = nullptr;

  bool idled_ = false;  // Since an image last asked for a key.
  size_t misses_ = 0;   // Requests in a row that found no key.
  Duration first_miss_{};

  Served<EFI_SIMPLE_TEXT_INPUT_PROTOCOL, TextInput> protocol_;
  Served<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL, TextInput> ex_protocol_;
};

}  // namespace board
