#include "board/devices/console/raw_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "board/core/descriptor.h"
#include "board/core/report.h"

namespace board {
namespace {

constexpr cc_t kQuitKey = '\\' & 0x1F;

// Global, because a signal handler needs it.
struct {
  volatile sig_atomic_t taken = 0;
  int input = -1;
  int output = -1;
  termios settings{};
} gSaved;

void RestoreSettings() {
  gSaved.taken = 0;
  tcsetattr(gSaved.input, TCSANOW, &gSaved.settings);
}

void RestoreInHaste() {
  if (gSaved.taken == 0) return;
  RestoreSettings();
  WriteAll(gSaved.output, kResetTerminalModes);
  WriteAll(gSaved.output, "\x1b[999H\r\n");  // Below the last row.
}

void OnFatalSignal(int number) {
  RestoreInHaste();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

// After a fault or a sanitizer's report the core powers the devices off. A signal that is handled or ignored stays so.
void CatchFatalSignals() {
  for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGPIPE, SIGTERM}) {
    struct sigaction action{};
    if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) std::signal(number, OnFatalSignal);
  }
}

}  // namespace

RawTerminal::RawTerminal(int input, int output) {
  gSaved.input = input;
  gSaved.output = output;
  tcgetattr(input, &gSaved.settings);
  gSaved.taken = 1;
  CatchFatalSignals();

  termios raw = gSaved.settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VINTR] = kQuitKey;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  tcsetattr(input, TCSANOW, &raw);
  HoldDebugLog(true);
}

RawTerminal::~RawTerminal() {
  RestoreSettings();
  HoldDebugLog(false);
}

}  // namespace board
