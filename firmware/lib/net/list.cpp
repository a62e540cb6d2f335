#include "lib/net/list.h"

namespace {

// Only compares addresses, since the entry may have been freed.
bool IsLinked(const LIST_LINK& head, const LIST_LINK* entry) {
  for (const LIST_LINK* node = head.ForwardLink; node != &head; node = node->ForwardLink) {
    if (node == entry) return true;
  }
  return false;
}

size_t CountEntries(const LIST_LINK& head) {
  size_t count = 0;
  for (const LIST_LINK* node = head.ForwardLink; node != &head; node = node->ForwardLink) ++count;
  return count;
}

}  // namespace

LIST_LINK* NetListTakeFirst(LIST_LINK& head) {
  LIST_LINK* first = head.ForwardLink;
  if (first == &head) return nullptr;
  Unlink(*first);
  *first = {};
  return first;
}

Result<size_t> NetListDrainWithCallback(LIST_LINK& head, FunctionRef<Result<void>(LIST_LINK& entry)> visit) {
  for (size_t previous_count = 0;;) {
    for (LIST_LINK* entry = head.ForwardLink; entry != &head;) {
      TRY(visit(*entry));
      entry = IsLinked(head, entry) ? entry->ForwardLink : head.ForwardLink;
    }
    const size_t count = CountEntries(head);
    if (std::exchange(previous_count, count) == count) return count;
  }
}
