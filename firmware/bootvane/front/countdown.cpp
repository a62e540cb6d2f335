#include "bootvane/front/countdown.h"

#include "bootvane/screen/progress_bar.h"
#include "bootvane/settings.h"
#include "bootvane/text/language.h"
#include "lib/base/debug.h"
#include "lib/services/console.h"
#include "lib/services/event.h"

namespace bootvane {
namespace {

Result<void> WaitEventWithTimeout(EFI_EVENT event, Interval timeout) {
  const Event timer = TRY(Event::Timeout(timeout));
  return TRY(WaitForAny({event, timer.Get()})) == 0 ? EFI_SUCCESS : EFI_TIMEOUT;
}

// Whether the time ran out.
bool CountDown(size_t seconds) {
  DebugMessage(DBGLVL_INFO, "\n\nStart showing progress bar... Press any key to stop it! ...Zzz....\n");
  const String title = ModuleStringById(msg::kCountdownTitle);
  if (!PcdQuietBootScreen) Ignore(DrawProgressBar(title, 0, 0));

  size_t remaining = seconds;
  Result<void> last_step;
  while (remaining != 0) {
    DebugMessage(DBGLVL_INFO, "Showing progress bar...Remaining %d second!\n", remaining);
    last_step = WaitEventWithTimeout(gST->ConIn->WaitForKey, Seconds(1));
    if (last_step.Status() != EFI_TIMEOUT) break;
    --remaining;
    if (PcdQuietBootScreen) continue;
    last_step = DrawProgressBar(title, (seconds - remaining) * kComplete / seconds, 0);
    if (!last_step) {
      ConsolePrint(u"\rPress ENTER to boot now or any other key to show the Boot Menu in %d seconds     ", remaining);
    }
  }
  if (!last_step) ConsolePrint(u"\n");
  return remaining == 0;
}

}  // namespace

bool RunBootCountdown(UINT16 seconds) {
  if (seconds != 0 && CountDown(seconds)) return false;
  if (PcdDeferredConIn) return true;
  EFI_INPUT_KEY key;
  return !EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key)) && key.UnicodeChar != CHAR_CARRIAGE_RETURN;
}

}  // namespace bootvane
