// Embedded lists, for records that others point to.
#pragma once

#include "lib/base/list.h"
#include "lib/base/pool.h"

namespace netquad {

struct ListHead {
  LIST_LINK head = {&head, &head};
};

// A list with its head. It owns nothing.
template <auto Link>
class List : private ListHead, public ListView<Link> {
 public:
  using Record = ListView<Link>::Record;

  List() : ListView<Link>(head) {}
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  // The first record that matches, or null.
  Record* FindIf(auto&& matches) const {
    for (Record& record : *this) {
      if (matches(record)) return &record;
    }
    return nullptr;
  }
};

// A list that owns its records, which lie in the pool.
template <auto Link>
class OwningList : public List<Link> {
 public:
  using Record = List<Link>::Record;

  OwningList() = default;
  ~OwningList() { Clear(); }

  Record& Append(Owned<Record> record) {
    List<Link>::Append(*record);
    return *record.Release();
  }
  // From whichever such list it is on.
  static Owned<Record> Take(Record& record) {
    List<Link>::Remove(record);
    return Owned<Record>(&record);
  }
  // Null if the list is empty.
  Owned<Record> TakeFirst() { return this->empty() ? nullptr : Take(*this->First()); }
  void Clear() {
    while (!this->empty()) TakeFirst();
  }
};

}  // namespace netquad
