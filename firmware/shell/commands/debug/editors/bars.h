// The bars around an editor's work: the title on the top row, and the status or a prompt on the bottom row.
#pragma once

#include <optional>

#include "lib/base/format.h"
#include "shell/commands/debug/editors/screen.h"

namespace shell::debug1::editors {

// A formatted text, cut to a length that any message has. It needs no memory, so it can tell of there being none.
class ShortText {
 public:
  ShortText() = default;
  explicit ShortText(TextView format, const auto&... arguments) : size_(StrFormat(characters_, format, arguments...)) {}

  operator TextView() const [[clang::lifetimebound]] { return {characters_, size_}; }

 private:
  static constexpr size_t kCapacity = 320;

  CHAR16 characters_[kCapacity];
  size_t size_ = 0;
};

// Without a `name` there is only the title.
void TitleBarDraw(Screen& screen, TextView title, TextView name, TextView details, bool is_modified);

// Returns where the next character of the answer goes.
Place PromptBarDraw(Screen& screen, TextView prompt, TextView answer);

// How an editor reports to its user.
class StatusBar {
 public:
  TextView Message() const { return message_; }
  void SetMessage(TextView format, const auto&... arguments) { message_ = ShortText(format, arguments...); }
  // Sets the message, and gives the failure to return.
  Error Fail(EFI_STATUS status, TextView format, const auto&... arguments) {
    SetMessage(format, arguments...);
    return Error(status);
  }

  void Draw(Screen& screen, std::optional<Place> position, bool is_inserting) const;

 private:
  ShortText message_;
};

}  // namespace shell::debug1::editors
