// The shell's fixed build values.
#pragma once

#include "uefi/base.h"

namespace shell {

// 0 "Minimal", 1 "Scripting", 2 "Basic", 3 "Interactive". Decides which command sets register and what start-up does.
inline constexpr UINT8 PcdShellSupportLevel = 3;
// The optional command sets, a bit each.
inline constexpr UINT8 kShellProfileMask = 0xFF;
// The lowest system table revision that the shell runs on; 0 for any.
inline constexpr UINT32 kShellMinimumUefiRevision = 0;

// They must read 0, not 0 and 0: a static_assert in shell_main.cpp refuses to build the shell otherwise.
inline constexpr UINT8 PcdShellStartGate1 = 0;
inline constexpr UINT8 PcdShellStartGate2 = 1;
inline constexpr UINT8 PcdShellStartGate3 = 0;

inline constexpr bool PcdShellPageBreakAtPrompt = false;
inline constexpr bool PcdShellInsertAtStart = true;
inline constexpr bool PcdShellPromptBelowLevel3 = false;
inline constexpr UINT8 PcdShellLogScreens = 3;
inline constexpr UINT16 PcdShellHistoryDepth = 32;
inline constexpr const CHAR16* PcdShellSupplier = u"Orvix";

}  // namespace shell
