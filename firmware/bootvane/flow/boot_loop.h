// Trying the boot options in turn, until one takes over the machine.
#pragma once

#include "lib/base/bytes.h"

namespace bootvane {

inline constexpr const CHAR16* kBootNext = u"BootNext";

// Boots the option that `boot_next` names, if any, and then those of BootOrder. When one returns with success, or all
// have failed, it shows the front page and begins again.
[[noreturn]] void RunBootLoop(const Result<Bytes>& boot_next);

}  // namespace bootvane
