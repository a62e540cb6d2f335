// The four protocols through which other images reach the store.
#pragma once

#include "knobstore/store.h"

namespace knobstore {

// Installs all of them on a new handle, for good, or none. The store must stay where it is.
Result<void> PublishStore(Store& store);

}  // namespace knobstore
