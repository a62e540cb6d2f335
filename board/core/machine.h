// The machine as a whole: its devices, its power and the ways in which the process ends.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "board/core/device.h"

namespace board {

inline constexpr int kExitShutdown = 0;
inline constexpr int kExitBadInput = 64;  // A bad option or file.
inline constexpr int kExitCrash = 70;     // An assertion report, a processor fault, or a wait that nothing can end.

// Makes `device` part of the machine. If the machine is on, the device is powered on at once.
void AddDevice(std::unique_ptr<Device> device);

template <typename T, typename... Arguments>
T& AddDevice(Arguments&&... arguments) {
  auto device = std::make_unique<T>(std::forward<Arguments>(arguments)...);
  T& added = *device;
  AddDevice(std::move(device));
  return added;
}

// Those that are powered on.
std::span<const std::unique_ptr<Device>> Devices();

// Powers the machine off, if it is on, and destroys its devices.
void RemoveDevices();

// Brings up the core, sets gST, gBS, gRT and gImageHandle (the board's own image), and powers the devices on.
void PowerOn();

// Powers the devices off and forgets every image, handle, event and allocation.
void PowerOff();

// The first half of PowerOff, for a process that is about to end: it gives the terminal back, for one.
void PowerDevicesOff();

// Powers on and calls `boot`, and again after each reset. Ends the process with the status that `boot` returns.
[[noreturn]] void Run(const std::function<int()>& boot);

// A cold or warm reset: abandons whatever is running and goes back to Run.
[[noreturn]] void Reset();

// Powers the devices off and ends the process.
[[noreturn]] void EndProcess(int status);

// Ends the process with kExitBadInput and the line "board: <problem>" on standard error.
[[noreturn]] void RefuseInput(std::string_view problem);

// Powers the devices off, writes "board: <problem>" on standard error and ends the process with kExitCrash.
[[noreturn]] void Crash(std::string_view problem);

}  // namespace board
