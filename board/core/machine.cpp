/*
 * Brings the board up and down: the core services start first, then the devices in the order they
 * were added, and switching off goes the other way. Devices below gPoweredDevices are on, the rest
 * are not. Run holds the point that Reset jumps back to, where the board is switched off and
 * booted again. The process ends through End, which switches off the devices but leaves the core
 * as it is.
 */
#include "board/core/machine.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include "board/core/dxe.h"
#include "board/core/events.h"
#include "board/core/faults.h"
#include "board/core/handles.h"
#include "board/core/idle.h"
#include "board/core/images.h"
#include "board/core/notifications.h"
#include "board/core/pages.h"
#include "board/core/pool.h"
#include "board/core/report.h"
#include "board/core/tables.h"
#include "board/core/uart.h"
#include "board/core/watchdog.h"
#include "lib/base/tables.h"

namespace board {
namespace {

std::vector<std::unique_ptr<Device>> gDevices;
size_t gPoweredDevices = 0;
bool gIsOn = false;

std::jmp_buf gResetPoint;
bool gCanReset = false;

void StartCore() {
  CatchFaults();
  StartUart();
  EFI_BOOT_SERVICES services{};
  for (const auto start : {StartPages, StartPool, StartEvents, StartIdling, StartWatchdog, StartProtocols,
                           StartLocating, StartNotifications, StartConnecting}) {
    start(services);
  }
  StartTables(services);
  StartImages(*gBS);
  gImageHandle = BoardImageHandle();
  StartDxe();
}

void StopCore() {
  for (const auto stop : {StopImages, StopNotifications, StopHandles, StopEvents, StopPool, StopPages, StopUart})
    stop();
  ForgetAccounts();
  gImageHandle = nullptr;
  gST = nullptr;
  gBS = nullptr;
  gRT = nullptr;
}

// The count goes up before PowerOn is called, so a device that adds another one from there isn't
// switched on twice.
void PowerDevicesOn() {
  while (gPoweredDevices < gDevices.size()) gDevices[gPoweredDevices++]->PowerOn();
  SealSystemTables();
}

[[noreturn]] void End(int status, std::string_view problem) {
  PowerDevicesOff();
  if (!problem.empty()) std::fprintf(stderr, "board: %.*s\n", static_cast<int>(problem.size()), problem.data());
  // No destructor runs: this may be called from anywhere, and the devices have already put the host in order.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

void AddDevice(std::unique_ptr<Device> device) {
  gDevices.push_back(std::move(device));
  if (gIsOn) PowerDevicesOn();
}

std::span<const std::unique_ptr<Device>> Devices() { return std::span(gDevices).first(gPoweredDevices); }

void RemoveDevices() {
  PowerOff();
  while (!gDevices.empty()) gDevices.pop_back();
}

void PowerOn() {
  StartCore();
  gIsOn = true;
  PowerDevicesOn();
}

// The count goes down before each call, so if a device crashes while going off, End comes back
// here and continues with the next one.
void PowerDevicesOff() {
  if (!gIsOn) return;
  HaltEvents();
  while (gPoweredDevices > 0) gDevices[--gPoweredDevices]->PowerOff();
  FlushUart();
  HoldDebugLog(false);
}

void PowerOff() {
  if (!gIsOn) return;
  LogResidentImages();
  PowerDevicesOff();
  StopCore();
  gIsOn = false;
}

void Run(const std::function<int()>& boot) {
  // After a reset setjmp gives 1, the old board is switched off, and control falls through to a
  // fresh start.
  if (setjmp(gResetPoint) != 0) PowerOff();
  gCanReset = true;
  PowerOn();
  EndProcess(boot());
}

void Reset() {
  if (!gCanReset) Crash("a reset, but there is nothing to boot");
  std::longjmp(gResetPoint, 1);
}

void EndProcess(int status) {
  LogResidentImages();
  End(status, {});
}

void RefuseInput(std::string_view problem) { End(kExitBadInput, problem); }

void Crash(std::string_view problem) { End(kExitCrash, problem); }

}  // namespace board
