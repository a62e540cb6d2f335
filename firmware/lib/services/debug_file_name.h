// The name of the symbol file that a linker recorded in an image.
#pragma once

#include "lib/base/bytes.h"

// A view into a PE32, PE32+ or TE image as it lies loaded in memory. Fails for one that has no such name, or whose
// headers point outside it.
Result<AsciiView> PeCoffDebugFileName(ByteSpan image);
