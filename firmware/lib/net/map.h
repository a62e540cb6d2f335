// A map that keeps its items in the order of their insertion, for pending tokens and registered events. Items are
// allocated in batches and reused, so the packet path seldom reaches the pool. Keys and values are pointers, to things
// that stay the caller's.
#pragma once

#include "lib/base/list.h"
#include "lib/base/result.h"
#include "lib/base/vector.h"
#include "lib/net/list.h"

template <typename Key, typename Value>
struct NetMapItem {
  LIST_LINK Link;
  Key ItemKey;
  Value ItemValue;
  // The map in which the item is in use, or null.
  const void* Map;
};

// Its fields are for the functions below. A range-for over the items may drop the one that it is at.
template <typename Key, typename Value = void*>
struct NetMap {
  using KeyType = Key;
  using ValueType = Value;
  using Item = NetMapItem<Key, Value>;
  using Items = ListView<&Item::Link>;
  struct Batch {
    Item items[64];
  };

  NetMap() { NetMapPrepare(*this); }
  NetMap(const NetMap&) = delete;
  NetMap& operator=(const NetMap&) = delete;

  auto begin() const { return Items(Used).begin(); }
  auto end() const { return Items(Used).end(); }

  LIST_LINK Used;
  LIST_LINK Recycled;
  size_t Count;
  Vector<Owned<Batch>> Batches;
};

// The constructor's work.
template <typename Key, typename Value>
void NetMapPrepare(NetMap<Key, Value>& map) {
  InitEmptyList(&map.Used);
  InitEmptyList(&map.Recycled);
  map.Count = 0;
}

// Empties the map and gives its memory back, as its destruction does too.
template <typename Key, typename Value>
void NetMapRelease(NetMap<Key, Value>& map) {
  map.Batches = {};
  NetMapPrepare(map);
}

template <typename Key, typename Value>
bool NetMapHasNoItems(const NetMap<Key, Value>& map) {
  return map.Count == 0;
}

template <typename Map>
bool NetItemInMap(const Map& map, const typename Map::Item& item) {
  return item.Map == &map;
}

// The item that was dropped last, or one of a new batch.
template <typename Map>
Result<typename Map::Item*> NetMapTakeFreeItem(Map& map) {
  const typename Map::Items recycled(map.Recycled);
  if (recycled.empty()) {
    TRY(map.Batches.Append(TRY(Make<typename Map::Batch>())));
    for (auto& item : map.Batches.back()->items) recycled.Append(item);
  }
  return &ContainerOf<&Map::Item::Link>(*NetListTakeFirst(map.Recycled));
}

template <typename Map>
Result<void> NetMapAppend(Map& map, typename Map::KeyType key, typename Map::ValueType value = {}) {
  auto& item = *TRY(NetMapTakeFreeItem(map));
  item = {.Link = {}, .ItemKey = key, .ItemValue = value, .Map = &map};
  LinkBefore(map.Used, item.Link);
  ++map.Count;
  return {};
}

// The first item with the key, or null.
template <typename Map>
Map::Item* NetMapLookupKey(const Map& map, const void* key) {
  for (auto& item : map) {
    if (item.ItemKey == key) return &item;
  }
  return nullptr;
}

// Both return a copy of the item, for its key and value.
template <typename Map>
Map::Item NetMapDropItem(Map& map, typename Map::Item& item) {
  ASSERT(NetItemInMap(map, item));
  Unlink(item.Link);
  --map.Count;
  item.Map = nullptr;
  NetListInsertAhead(*map.Recycled.ForwardLink, item.Link);
  return item;
}
template <typename Map>
Map::Item NetMapDropFirst(Map& map) {
  ASSERT(!NetMapHasNoItems(map));
  return NetMapDropItem(map, *map.begin());
}

// Calls `Result<void> visit(Item&)` for each item until one fails. It may drop the item that it is given, and no other.
template <typename Key, typename Value>
Result<void> NetMapWalk(NetMap<Key, Value>& map, auto&& visit) {
  for (auto& item : map) TRY(visit(item));
  return {};
}
