// List operations of the network drivers.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/base/list.h"
#include "lib/base/result.h"

// Unlinks the first entry and clears its links. Null if the list is empty.
LIST_LINK* NetListTakeFirst(LIST_LINK& head);

inline void NetListInsertAhead(LIST_LINK& existing, LIST_LINK& entry) { LinkBefore(existing, entry); }

// Offers each entry to `visit`, which may unlink and free it and others too, in passes until one leaves as many
// entries as the pass before it. Returns how many are left, or the first failure.
Result<size_t> NetListDrainWithCallback(LIST_LINK& head, FunctionRef<Result<void>(LIST_LINK& entry)> visit);
