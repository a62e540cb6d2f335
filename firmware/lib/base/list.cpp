#include "lib/base/list.h"

#include "lib/base/assert.h"

bool IsNodeInList(const LIST_LINK* list, const LIST_LINK* node, bool verify) {
  ASSERT(list != nullptr && list->ForwardLink != nullptr && list->BackLink != nullptr && node != nullptr);
  const bool must_find = PcdListNodeCheck && verify;
  if (!must_find && PcdMaximumLinkedListLength == 0) return true;

  bool found = false;
  size_t count = 0;
  const LIST_LINK* at = list;
  do {
    at = at->ForwardLink;
    found |= at == node;
  } while (++count != PcdMaximumLinkedListLength && at != list);
  ASSERT(PcdMaximumLinkedListLength == 0 || count < PcdMaximumLinkedListLength);
  return found || !must_find;
}

LIST_LINK* InitEmptyList(LIST_LINK* head) {
  ASSERT(head != nullptr);
  *head = {.ForwardLink = head, .BackLink = head};
  return head;
}

LIST_LINK* InsertAsFirstNode(LIST_LINK* head, LIST_LINK* entry) {
  ASSERT(IsNodeInList(head, entry, false));
  LinkBefore(*head->ForwardLink, *entry);
  return head;
}

LIST_LINK* InsertAsLastNode(LIST_LINK* head, LIST_LINK* entry) {
  ASSERT(IsNodeInList(head, entry, false));
  LinkBefore(*head, *entry);
  return head;
}

LIST_LINK* GetFirstNode(const LIST_LINK* list) {
  ASSERT(IsNodeInList(list, list, false));
  return list->ForwardLink;
}

LIST_LINK* GetNodeAfter(const LIST_LINK* list, const LIST_LINK* node) {
  ASSERT(IsNodeInList(list, node, true));
  return node->ForwardLink;
}

LIST_LINK* GetNodeBefore(const LIST_LINK* list, const LIST_LINK* node) {
  ASSERT(IsNodeInList(list, node, true));
  return node->BackLink;
}

bool IsListEmpty(const LIST_LINK* head) { return GetFirstNode(head) == head; }

bool IsListHead(const LIST_LINK* list, const LIST_LINK* node) {
  ASSERT(IsNodeInList(list, node, true));
  return node == list;
}

bool IsLastNode(const LIST_LINK* list, const LIST_LINK* node) {
  return !IsListHead(list, node) && list->BackLink == node;
}

LIST_LINK* SwapNodes(LIST_LINK* first, LIST_LINK* second) {
  if (first == second) return second;
  ASSERT(IsNodeInList(first, second, true));
  // A marker keeps the first entry's place, so that neighbours need no special case.
  LIST_LINK marker;
  LinkBefore(*first, marker);
  Unlink(*first);
  LinkBefore(*second, *first);
  Unlink(*second);
  LinkBefore(marker, *second);
  Unlink(marker);
  return second;
}

LIST_LINK* UnlinkNode(const LIST_LINK* entry) {
  ASSERT(!IsListEmpty(entry));
  Unlink(*entry);
  return entry->ForwardLink;
}
