// The values that a board chooses when it builds the boot manager.
#pragma once

#include "lib/base/string.h"

namespace bootvane {

inline constexpr CHAR16 kFirmwareVendor[] = u"Orvix";
inline constexpr UINT32 kFirmwareRevision = 0x00010000;

inline constexpr UINT16 kNoCountdown = 0xFFFF;
inline constexpr UINT16 kBootTimeoutSeconds = 10;

inline constexpr UINT16 kHardwareErrorRecordLevel = 0;
inline constexpr bool kResetsOnMemoryTypeChange = false;
inline constexpr bool kRemindsOfReset = true;

// Nothing but the logo is drawn while booting.
inline constexpr bool PcdQuietBootScreen = false;
// Console input is connected when it is first needed, so nothing reads a key on the way to booting.
inline constexpr bool PcdDeferredConIn = false;
// Lang and LangCodes are not kept.
inline constexpr bool PcdNoIso639Variables = false;
inline constexpr bool PcdUgaFallback = true;
// A token of the configuration database: true until the memory has been tested.
inline constexpr UINTN PcdBootState = 3;

// Device paths, separated by ";".
inline constexpr TextView kDefaultConsoleOutput =
    u"VenHw(D3987D4B-971A-435F-8CAF-4967EB627241)/Uart(115200,8,N,1)/VenMsg(7D916D80-5BB1-458C-A48F-E25FDD51EF94)";
inline constexpr TextView kDefaultConsoleInput = kDefaultConsoleOutput;

inline constexpr AsciiView kPlatformLanguages = "en;fr;en-US;fr-FR";
inline constexpr AsciiView kDefaultPlatformLanguage = "en-US";
inline constexpr AsciiView kIso639Languages = "engfraengfra";
inline constexpr AsciiView kDefaultIso639Language = "eng";

// The console's modes. These change at run time, and last until the next reset.
inline constinit UINT32 PcdSetupHorizontalPixels = 800;
inline constinit UINT32 PcdSetupVerticalPixels = 600;
inline constinit UINT32 PcdSetupTextColumns = 80;
inline constinit UINT32 PcdSetupTextRows = 25;
inline constinit UINT32 PcdBootHorizontalPixels = 1920;
inline constinit UINT32 PcdBootVerticalPixels = 1080;
inline constinit UINT32 PcdBootTextColumns = 80;
inline constinit UINT32 PcdBootTextRows = 25;

}  // namespace bootvane
