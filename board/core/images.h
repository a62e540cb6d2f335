// The services that load, start and unload images.
#pragma once

#include <cstdio>
#include <string>

#include "board/core/image_source.h"
#include "uefi/boot_services.h"

namespace board {

// Fills in LoadImage, StartImage, Exit and UnloadImage, and makes the handle of the board's own image.
void StartImages(EFI_BOOT_SERVICES& services);
void StopImages();

EFI_HANDLE BoardImageHandle();

// LoadImage for a file that is already at hand.
Result<EFI_HANDLE> LoadImageFrom(const ImageSource& source, EFI_HANDLE parent);

// The image whose entry point was called last and has yet to return, or "the board".
std::string RunningImageName();

// Writes a line of JSON to `file` for each image as it goes, telling what it used and what it left behind.
void LogUsageTo(std::FILE* file);
// Writes that line for each image that is still loaded.
void LogResidentImages();

// Has the sanitized board print where each pool block that an image leaves behind was allocated.
void TraceLeaks(bool enabled);

}  // namespace board
