/*
 * Turns action bits and browser statuses into messages by way of two tables, and shows them in
 * pop-ups. ConfirmHotKeyAction joins a question from the phrases of all bits that are set.
 * ShowBrowserStatus looks up the notice, lets a failed check replace its message, and then offers
 * a choice, counts down or waits for Enter. The engine's own messages come from gTexts, which must
 * be loaded before.
 */
#include "formview/notices.h"

#include <algorithm>

#include "formview/look/dialog.h"
#include "formview/look/records.h"
#include "lib/services/event.h"

namespace formview {
namespace {

// One bit of an action mask, with its phrase for the start of the question and the one that
// follows an "and".
struct ActionPhrase {
  UINT32 action;
  EFI_STRING_ID first;
  EFI_STRING_ID later;
};

// The order here is the order in the question. Discard comes first, so it never follows another
// phrase and needs no later text; a row placed above it would change that.
constexpr ActionPhrase kActionPhrases[] = {
    {DISPLAY_ACTION_DISCARD, msg::kDiscardFirst, 0},
    {DISPLAY_ACTION_DEFAULT, msg::kDefaultsFirst, msg::kDefaultsLater},
    {DISPLAY_ACTION_SUBMIT, msg::kSaveFirst, msg::kSaveLater},
    {DISPLAY_ACTION_RESET, msg::kResetFirst, msg::kResetLater},
    {DISPLAY_ACTION_EXIT, msg::kExitFirst, msg::kExitLater},
};

// The defaults serve a status that has no row of its own: a general error that is only
// acknowledged.
struct StatusNotice {
  UINT32 status = 0;
  EFI_STRING_ID message = msg::kBrowserError;
  // The opcode that brings a message of its own, when the browser highlights one.
  UINT8 opcode = 0;
  // For a status that leaves the user a choice.
  EFI_STRING_ID choices = 0;
  // The key for the first choice, which gives DISPLAY_ACTION_DISCARD; the other key gives
  // DISPLAY_ACTION_GOTO. For the reconnect question these are No and Yes.
  EFI_STRING_ID discard_key = 0;
  EFI_STRING_ID go_to_key = 0;
};

constexpr StatusNotice kStatusNotices[] = {
    {DISPLAY_STATUS_SUBMIT_FAIL, msg::kSaveFailed, 0, msg::kDiscardOrGoTo, msg::kDiscardKey, msg::kGoToKey},
    {DISPLAY_STATUS_NO_SUBMIT_IF, msg::kBrowserError, EFI_IFR_NO_SUBMIT_IF_OP},
    {DISPLAY_STATUS_FORM_NOT_FOUND, msg::kFormNotFound},
    {DISPLAY_STATUS_FORM_SUPPRESS, msg::kFormSuppressed},
    {DISPLAY_STATUS_PROTOCOL_NOT_FOUND, msg::kNoDestination},
    {DISPLAY_STATUS_INCONSISTENT_IF, msg::kBrowserError, EFI_IFR_INCONSISTENT_IF_OP},
    {DISPLAY_STATUS_WARNING_IF, msg::kBrowserError, EFI_IFR_WARNING_IF_OP},
    {DISPLAY_STATUS_SUBMIT_FAIL_NO_SUBMIT_IF, msg::kNoSubmitIfFailed, 0, msg::kDiscardOrCheck, msg::kDiscardKey,
     msg::kCheckKey},
    {DISPLAY_STATUS_RECONNECT_REQUIRED, msg::kReconnectRequired},
    {DISPLAY_STATUS_RECONNECT_FAIL, msg::kReconnectFailed},
    {DISPLAY_STATUS_RECONNECT_SAVE_CHANGES, msg::kReconnectAfterSaving, 0, msg::kSaveOrDiscard, msg::kNoKey,
     msg::kYesKey},
};

StatusNotice NoticeFor(UINT32 status) {
  for (const StatusNotice& notice : kStatusNotices) {
    if (notice.status == status) return notice;
  }
  return {};
}

// The opcodes of all three checks read as a warning; the other two end before its time-out.
EFI_IFR_WARNING_IF FailedCheck(const DisplayFormData& form, const StatusNotice& notice) {
  // Without a highlighted statement of the expected kind the result is all zero, which
  // ShowBrowserStatus takes as no message of its own and no time-out.
  const DisplayStatement* check = form.HighlightStatement;
  return check != nullptr && KindOf(*check) == notice.opcode ? OpcodeOf<EFI_IFR_WARNING_IF>(*check)
                                                             : EFI_IFR_WARNING_IF{};
}

// After a second, counts the seconds down in a pop-up. Enter ends it early.
Result<void> ShowCountdown(TextView message, UINT8 seconds) {
  const Event tick = TRY(Event::Create(EVT_TIMER));
  TRY(tick.SetTimer(TimerPeriodic, Seconds(1)));
  for (;;) {
    EFI_INPUT_KEY key;
    // Keys are read before waiting. Any key but Enter is dropped, and the loop reads again until
    // none is left.
    if (gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS) {
      if (key.UnicodeChar == CHAR_CARRIAGE_RETURN) return {};
    } else if (TRY(WaitForAny({tick.Get(), gST->ConIn->WaitForKey})) == 0) {
      // The number shown is the one before the decrement. With 3 seconds, the ticks show 3, 2 and
      // 1, and the fourth tick ends the pop-up.
      if (seconds == 0) return {};
      const String count = TRY(Format(u"%d", seconds--));
      ShowDialog({u"", message, gTexts[msg::kPressEnter], u"", count});
    }
  }
}

}  // namespace

constinit StringTable gTexts;

void Acknowledge(TextView message) {
  const ScopedConsole console(false);
  ShowDialog({u"", message, gTexts[msg::kPressEnter], u""});
  while (ReadKeyBlocking().UnicodeChar != CHAR_CARRIAGE_RETURN) continue;
}

bool HotKeyAsks(UINT32 action) {
  return std::ranges::any_of(kActionPhrases,
                             [action](const ActionPhrase& phrase) { return (action & phrase.action) != 0; });
}

Result<bool> ConfirmHotKeyAction(UINT32 action) {
  String question;
  for (const ActionPhrase& phrase : kActionPhrases) {
    if ((action & phrase.action) == 0) continue;
    // Defaults and submit together give kDefaultsFirst, then kAnd with kSaveLater. An empty
    // question marks the first phrase.
    TRY(question.empty() ? question.Append(gTexts[phrase.first])
                         : StrAppendFormat(question, u"%s%s", gTexts[msg::kAnd], gTexts[phrase.later]));
  }
  // No bit that needs asking, so the action goes ahead; HotKeyAsks is false for the same masks.
  if (question.empty()) return true;
  TRY(question.Append(gTexts[msg::kQuestionMark]));
  return AskForChoice(question, gTexts[msg::kConfirmChoices], gTexts[msg::kYesKey], gTexts[msg::kNoKey], true) ==
         Choice::kFirst;
}

Result<UINT32> ShowBrowserStatus(const DisplayFormData& form) {
  const StatusNotice notice = NoticeFor(form.BrowserStatus);
  const EFI_IFR_WARNING_IF check = FailedCheck(form, notice);
  TextView message = form.ErrorText != nullptr ? form.ErrorText : gTexts[notice.message].View();
  // Declared out here because message is only a view and must not outlive the text.
  String own_message;
  if (check.Warning != 0) {
    // The message of a check belongs to the form, so it is fetched with the form's handle. It
    // takes precedence over ErrorText, which in turn goes before the table's message.
    own_message = TRY(FetchHiiString(check.Warning, form.HiiHandle));
    message = own_message;
  }

  if (notice.choices != 0) {
    const Choice choice =
        AskForChoice(message, gTexts[notice.choices], gTexts[notice.discard_key], gTexts[notice.go_to_key], false);
    // Every answer but the first counts as going to the question.
    return choice == Choice::kFirst ? DISPLAY_ACTION_DISCARD : DISPLAY_ACTION_GOTO;
  }
  if (check.TimeOut != 0) {
    TRY(ShowCountdown(message, check.TimeOut));
  } else {
    Acknowledge(message);
  }
  return 0U;
}

}  // namespace formview
