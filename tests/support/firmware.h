// The firmware beneath unit tests and fuzz targets.
#pragma once

// Sets gST and gBS. The programs' common start-up calls it.
void StartFirmware();
