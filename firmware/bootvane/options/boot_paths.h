// What kind of device a path leads to, and whether it could still be booted.
#pragma once

#include "lib/device_path/device_path.h"

namespace bootvane {

enum class BootType : UINT32 {
  kFloppy = 0x0201,
  kAtapi = 0x0301,
  kScsi = 0x0302,
  kUsb = 0x0305,
  kNetwork = 0x030B,
  kSata = 0x0312,
  kOtherMessaging = 0x03FF,
  kHardDrive = 0x0401,
  kCdRom = 0x0402,
  kLegacy = 0x0501,
  kNone = 0xFFFF,
};

BootType BootTypeOfPath(DevicePathView path);

enum class Media : UINT8 { kNotNeeded, kNeeded };

// Connects the path where it must. Fails only for want of memory, which says nothing about the path.
Result<bool> BootPathIsValid(DevicePathView path, Media media);

// Whether the network card on a path has a link, or can't tell.
bool NetworkMediaPresent(DevicePathView path);

}  // namespace bootvane
