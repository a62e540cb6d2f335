#include "bootvane/flow/boot_loop.h"

#include "bootvane/devices/connect.h"
#include "bootvane/devices/console_mode.h"
#include "bootvane/flow/policy.h"
#include "bootvane/front/front_page.h"
#include "bootvane/options/enumeration.h"
#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "lib/services/helpers.h"

namespace bootvane {
namespace {

using Options = Vector<LOAD_OPTION_RECORD>;

// The variable goes before anything is booted, so that an option which hangs the machine does so only once.
std::optional<LOAD_OPTION_RECORD> TakeBootNext(const Result<Bytes>& boot_next) {
  if (!boot_next) return std::nullopt;
  DeleteOrReport(kBootNext, EFI_GLOBAL_VARIABLE);
  const Result<UINT16> number = ReadAt<UINT16>(*boot_next);
  if (!number) return std::nullopt;
  Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(OptionKind::kBoot, *number);
  return option ? std::optional(*std::move(option)) : std::nullopt;
}

// Whether the option's image ran and returned with success.
bool Boots(LOAD_OPTION_RECORD& option) {
  if (!option.IsActive()) return false;
  if (option.path.First().type() != BBS_DEVICE_PATH) Ignore(ConnectPathInstances(option.path));
  Ignore(SwitchConsoleMode(ConsoleUse::kBoot));
  return BootAndTellBoard(option) == EFI_SUCCESS;
}

// BootNext may name an application; the order's own walk passes over them.
bool BootsFromOrder(LOAD_OPTION_RECORD& option) { return !option.IsApplication() && Boots(option); }

Options OrderedOptions() { return LoadOptionsFromOrder(OptionKind::kBoot).ValueOr({}); }

Event CreateConInConnectEvent() {
  if (!PcdDeferredConIn) return {};
  return Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EventNotifyNothing, nullptr, &CONIN_CONNECT_EVENT_GROUP_GUID)
      .ValueOr({});
}

// Where there is no front page to show, a key stands in for "Continue": the loop must not spin.
void WaitForUser() {
  if (EnterFrontPage(kNoCountdown)) return;
  EFI_INPUT_KEY key;
  if (WaitForAny({gST->ConIn->WaitForKey})) gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
}

}  // namespace

void RunBootLoop(const Result<Bytes>& boot_next) {
  const Event connect_input = CreateConInConnectEvent();
  std::optional<LOAD_OPTION_RECORD> next = TakeBootNext(boot_next);
  Options options = OrderedOptions();
  if (!next && options.empty()) options = EnumerateBootOptions().ValueOr({});

  for (;; options = OrderedOptions()) {
    const bool has_booted = (next && Boots(*next)) || options.FindIf(BootsFromOrder) != nullptr;
    if (!has_booted) next.reset();
    if (connect_input) connect_input.Signal();
    WaitForUser();
  }
}

}  // namespace bootvane
