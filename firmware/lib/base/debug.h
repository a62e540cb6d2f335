// Debug messages on the UART. They need no service of the firmware and allocate nothing.
#pragma once

#include "lib/base/assert.h"
#include "lib/base/format.h"

inline constexpr UINT32 DBGLVL_WARN = 0x2;
inline constexpr UINT32 DBGLVL_LOAD = 0x4;
inline constexpr UINT32 DBGLVL_INFO = 0x40;
inline constexpr UINT32 DBGLVL_ERROR = 0x80000000;

// The levels that are printed, and those whose messages are built into an image at all.
inline constexpr UINT32 PcdDebugLevelMask = 0x8000000F;
inline constexpr UINT32 PcdDebugLevelFixedMask = 0xFFFFFFFF;

// The image's name in assertion reports. The build defines it.
extern const char* const gModuleName;

constexpr bool DebugMessagesEnabled() { return (PcdDebugSwitches & 0x02) != 0; }
constexpr bool DebugOnlyCodeEnabled() { return (PcdDebugSwitches & 0x04) != 0; }
constexpr bool DebugLevelSelected(UINT32 level) { return (level & PcdDebugLevelFixedMask) != 0; }
constexpr UINT32 GetDebugLevelMask() { return PcdDebugLevelMask; }

Result<void> DebugOutputConstructor();

// A message is cut at this many characters.
inline constexpr size_t kLongestDebugMessage = 255;

void DebugMessageV(UINT32 level, AsciiView format, FormatArguments arguments);

void DebugMessage(UINT32 level, AsciiView format, const auto&... arguments) {
  if (DebugMessagesEnabled() && DebugLevelSelected(level)) DebugMessageV(level, format, PACK(arguments));
}
