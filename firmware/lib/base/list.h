// Circular doubly linked lists of nodes embedded in records. The head is a node that belongs to no record.
// The named functions walk the whole list to check it; ListView does not, and is what loops and long lists use.
#pragma once

#include "uefi/base.h"
#include "uefi/list_link.h"

// A list that does not close within this many steps is taken to be broken; 0 turns the walk off.
inline constexpr UINT32 PcdMaximumLinkedListLength = 1'000'000;
// Whether the check also makes sure that a given node belongs to the list.
inline constexpr bool PcdListNodeCheck = false;

bool IsNodeInList(const LIST_LINK* list, const LIST_LINK* node, bool verify);

LIST_LINK* InitEmptyList(LIST_LINK* head);
LIST_LINK* InsertAsFirstNode(LIST_LINK* head, LIST_LINK* entry);
LIST_LINK* InsertAsLastNode(LIST_LINK* head, LIST_LINK* entry);
LIST_LINK* GetFirstNode(const LIST_LINK* list);
LIST_LINK* GetNodeAfter(const LIST_LINK* list, const LIST_LINK* node);
LIST_LINK* GetNodeBefore(const LIST_LINK* list, const LIST_LINK* node);
bool IsListEmpty(const LIST_LINK* head);
bool IsListHead(const LIST_LINK* list, const LIST_LINK* node);
bool IsLastNode(const LIST_LINK* list, const LIST_LINK* node);
// Returns `second`.
LIST_LINK* SwapNodes(LIST_LINK* first, LIST_LINK* second);
// Returns the node that followed; the entry keeps its stale links.
LIST_LINK* UnlinkNode(const LIST_LINK* entry);

// The unchecked steps beneath both the named functions and ListView.
inline void LinkBefore(LIST_LINK& position, LIST_LINK& entry) {
  entry = {.ForwardLink = &position, .BackLink = position.BackLink};
  position.BackLink->ForwardLink = &entry;
  position.BackLink = &entry;
}
inline void Unlink(const LIST_LINK& entry) {
  entry.ForwardLink->BackLink = entry.BackLink;
  entry.BackLink->ForwardLink = entry.ForwardLink;
}

// The record that holds `member`, such as the instance behind the protocol pointer that the firmware passes in:
//   Instance& instance = ContainerOf<&Instance::protocol>(*self);
template <auto Member>
struct MemberTraits;
template <typename Record, typename Field, Field Record::* Member>
struct MemberTraits<Member> {
  using RecordType = Record;
  using FieldType = Field;
};
template <auto Member>
auto& ContainerOf(const typename MemberTraits<Member>::FieldType& member) {
  // In the ABI of both processors a pointer to a data member is its offset.
  const auto offset = __builtin_bit_cast(ptrdiff_t, Member);
  const char* start = reinterpret_cast<const char*>(&member) - offset;
  return *reinterpret_cast<MemberTraits<Member>::RecordType*>(const_cast<char*>(start));
}

// The records of a list:  for (Route& route : ListView<&Route::link>(head)) ...
// A loop may unlink and free the record that it is at.
template <auto Link>
class ListView {
 public:
  using Record = MemberTraits<Link>::RecordType;

  class Iterator {
   public:
    explicit Iterator(LIST_LINK* node) : node_(node), next_(node->ForwardLink) {}
    Record& operator*() const { return ContainerOf<Link>(*node_); }
    Iterator& operator++() { return *this = Iterator(next_); }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }

   private:
    LIST_LINK* node_;
    LIST_LINK* next_;
  };

  explicit ListView(const LIST_LINK& head) : head_(const_cast<LIST_LINK*>(&head)) {}

  Iterator begin() const { return Iterator(head_->ForwardLink); }
  Iterator end() const { return Iterator(head_); }
  bool empty() const { return head_->ForwardLink == head_; }

  // Null where the list ends.
  Record* First() const { return RecordAt(head_->ForwardLink); }
  Record* Last() const { return RecordAt(head_->BackLink); }
  Record* After(const Record& record) const { return RecordAt((record.*Link).ForwardLink); }
  Record* Before(const Record& record) const { return RecordAt((record.*Link).BackLink); }

  void Append(Record& record) const { LinkBefore(*head_, record.*Link); }
  void Prepend(Record& record) const { LinkBefore(*head_->ForwardLink, record.*Link); }
  static void Remove(Record& record) { Unlink(record.*Link); }

 private:
  Record* RecordAt(LIST_LINK* node) const { return node == head_ ? nullptr : &ContainerOf<Link>(*node); }

  LIST_LINK* head_;
};
