// Strings and passwords are typed into a pop-up with a field of one line.

#include <algorithm>

#include "formview/editors/editors.h"
#include "formview/look/dialog.h"
#include "formview/notices.h"
#include "formview/questions/option_text.h"
#include "formview/questions/values.h"
#include "lib/base/scope.h"
#include "lib/base/text.h"

namespace formview {
namespace {

struct LengthLimits {
  size_t minimum;
  size_t maximum;
};

LengthLimits GetStringLengthLimits(const DisplayStatement& question) {
  if (KindOf(question) == EFI_IFR_PASSWORD_OP) {
    const auto password = OpcodeOf<EFI_IFR_PASSWORD>(question);
    return {password.MinSize, password.MaxSize};
  }
  const auto string = OpcodeOf<EFI_IFR_STRING>(question);
  return {string.MinSize, string.MaxSize};
}

// A text with a cursor. It may be a secret, so it never moves in memory and is wiped at the end.
class TypedText {
 public:
  static Result<TypedText> WithRoomFor(size_t maximum) { return TypedText(TRY(Vector<CHAR16>::WithSize(maximum + 1))); }

  TypedText(TypedText&&) = default;
  ~TypedText() {
    if (!cells_.empty()) MemZero(cells_.data(), cells_.size() * sizeof(CHAR16));
  }

  const CHAR16* CStr() const { return cells_.data(); }
  TextView View() const { return {cells_.data(), length_}; }
  size_t Cursor() const { return cursor_; }

  void Insert(CHAR16 character) {
    if (length_ + 1 == cells_.size()) return;
    std::copy_backward(&cells_[cursor_], &cells_[length_], &cells_[length_ + 1]);
    cells_[cursor_++] = character;
    ++length_;
  }

  void Apply(const EFI_INPUT_KEY& key) {
    if (key.UnicodeChar == CHAR_BACKSPACE) {
      if (cursor_ > 0) Erase(--cursor_);
    } else if (key.UnicodeChar != CHAR_NULL) {
      Insert(key.UnicodeChar);
    } else if (key.ScanCode == SCAN_LEFT && cursor_ > 0) {
      --cursor_;
    } else if (key.ScanCode == SCAN_RIGHT && cursor_ < length_) {
      ++cursor_;
    } else if (key.ScanCode == SCAN_DELETE && cursor_ < length_) {
      Erase(cursor_);
    }
  }

 private:
  explicit TypedText(Vector<CHAR16> cells) : cells_(std::move(cells)) {}

  void Erase(size_t index) {
    std::copy_n(&cells_[index + 1], length_ - index, &cells_[index]);
    --length_;
  }

  Vector<CHAR16> cells_;
  size_t length_ = 0;
  size_t cursor_ = 0;
};

// Of a text that is longer than the field it shows the end, or else what follows the cursor.
void DrawField(const Area& field, const TypedText& text, bool is_secret) {
  const auto width = static_cast<size_t>(field.Width());
  const size_t length = text.View().size();
  const size_t first = std::min(length - std::min(length, width), text.Cursor());
  const TextView shown = Left(Mid(text.View(), first), width);
  SetColour(kColourOfFieldText);
  PrintAtWithWidth(field.left, field.top, is_secret ? u"" : shown, field.Width());
  if (is_secret) PrintGlyphAt(field.left, field.top, u'*', std::ssize(shown));
  MoveCursor(field.left + static_cast<INTN>(text.Cursor() - first), field.top);
}

Result<std::optional<TypedText>> ReadStringInput(const EditRequest& request, EFI_STRING_ID prompt,
                                                 TextView present = {}) {
  constexpr INTN kFieldLine = 2;
  const auto [minimum, maximum] = GetStringLengthLimits(request.question);
  const bool is_secret = KindOf(request.question) == EFI_IFR_PASSWORD_OP;
  TypedText text = TRY(TypedText::WithRoomFor(maximum));
  for (const CHAR16 character : present) text.Insert(character);

  const ScopedConsole console(true);
  const INTN width = std::max(ColumnsOf(gTexts[prompt]), static_cast<INTN>(maximum));
  Area field = ShowPopUpBox(request.area, width, {u"", gTexts[prompt], u" ", u""});
  field.top += kFieldLine;
  MoveCursor(field.left, field.top);
  if (!present.empty()) DrawField(field, text, is_secret);

  for (EFI_INPUT_KEY key = ReadKeyBlocking(); key.UnicodeChar != CHAR_CARRIAGE_RETURN; key = ReadKeyBlocking()) {
    if (key.ScanCode == SCAN_ESC) return kNoChange;
    text.Apply(key);
    DrawField(field, text, is_secret);
  }
  if (text.View().size() >= minimum) return text;
  Acknowledge(gTexts[msg::kTooShort]);
  return kNoChange;
}

EFI_STATUS CheckPassword(const EditRequest& request, const CHAR16* text) {
  DisplayStatement& question = request.question;
  return question.CheckPassword != nullptr ? question.CheckPassword(&request.form, &question, text) : EFI_UNSUPPORTED;
}

// Whether the user may go on: no password is set, or the user knows it.
Result<bool> Authenticate(const EditRequest& request) {
  const EFI_STATUS without_password = CheckPassword(request, u"");
  if (without_password == EFI_NOT_AVAILABLE_YET || without_password == EFI_UNSUPPORTED) return false;
  if (!EFI_ERROR(without_password)) return true;

  const std::optional<TypedText> old_password = TRY(ReadStringInput(request, msg::kOldPassword));
  if (!old_password) return false;
  const EFI_STATUS verdict = CheckPassword(request, old_password->CStr());
  if (verdict == EFI_NOT_READY) Acknowledge(gTexts[msg::kWrongPassword]);
  return !EFI_ERROR(verdict);
}

}  // namespace

Result<EditorAnswer> EditStringValue(const EditRequest& request) {
  const String present = TRY(StringValueOf(request.question));
  const std::optional<TypedText> text = TRY(ReadStringInput(request, msg::kTypeData, present));
  if (!text) return kNoChange;
  const EFI_STRING_ID id = TRY(HiiStringSet(request.form.HiiHandle, request.string_id, text->View()));
  DisplayHiiValue answer = TRY(AnswerWithBytes(request.question.QuestionValue, BytesOf(text->View())));
  answer.Value.string = id;
  return answer;
}

Result<EditorAnswer> ProcessPassword(const EditRequest& request) {
  if (!TRY(Authenticate(request))) return kNoChange;
  ScopeGuard give_up([&] { CheckPassword(request, nullptr); });
  const std::optional<TypedText> password = TRY(ReadStringInput(request, msg::kNewPassword));
  if (!password) return kNoChange;
  const std::optional<TypedText> confirmation = TRY(ReadStringInput(request, msg::kConfirmPassword));
  if (!confirmation) return kNoChange;
  if (password->View() == confirmation->View()) {
    const DisplayHiiValue answer = TRY(AnswerWithBytes(request.question.QuestionValue, BytesOf(password->View())));
    give_up.Dismiss();
    return answer;
  }
  give_up.Dismiss();
  CheckPassword(request, nullptr);
  Acknowledge(gTexts[msg::kPasswordsDiffer]);
  return kNoChange;
}

}  // namespace formview
