// What drivers call themselves and their devices. An empty language stands for the platform's.
#pragma once

#include "lib/device_path/device_path.h"
#include "lib/services/language.h"
#include "shell/handles/relations.h"
#include "uefi/shell.h"

namespace shell {

// The supported language that serves `wanted`, else the platform's, else the first. EFI_UNSUPPORTED if there is none.
Result<AsciiString> HandleParsingBestLanguage(const CHAR8* supported, AsciiView wanted, LanguageCodes codes);

// The driver's own text, which is not to be kept; null when it has none.
const CHAR16* HandleParsingDriverName(EFI_HANDLE driver, AsciiView language = {});

// Where an image was loaded from: its device's path, and behind that its file's.
Result<DevicePath> DriverImagePath(EFI_HANDLE image);

inline constexpr EFI_SHELL_DEVICE_NAME_FLAGS kAnyDeviceName =
    EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH;

// As far as the flags allow: the name from one of the device's drivers, else from a parent's, else its path as text.
// EFI_NOT_FOUND when there is none.
Result<String> DeviceName(const HandleRelations& relations, EFI_HANDLE device, EFI_SHELL_DEVICE_NAME_FLAGS flags,
                          AsciiView language);

}  // namespace shell
