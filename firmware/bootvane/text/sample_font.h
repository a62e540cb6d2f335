// A few Hebrew letters, as a sample of a font that a driver brings along.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

Result<void> RegisterSampleFont();

}  // namespace bootvane
