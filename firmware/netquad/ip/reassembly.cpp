#include "netquad/ip/reassembly.h"

#include "netquad/link/link.h"

namespace netquad {
namespace {

size_t StartOf(NET_BUFFER& fragment) { return InfoOf(fragment).Start; }
size_t EndOf(NET_BUFFER& fragment) { return StartOf(fragment) + fragment.TotalSize; }

Vector<Ip4ReassemblyEntry*>& BucketOf(Ip4ReassemblyTable& table, const Ip4DatagramKey& key) {
  const UINT32 hash = key.Dst.Value() + key.Src.Value() + (UINT32{key.Id} << 16) + key.Protocol;
  return table.Buckets[hash % Ip4ReassemblyTable::kBuckets];
}

Result<Ip4ReassemblyEntry*> EntryFor(Ip4ReassemblyTable& table, const Ip4HeaderView& head) {
  const Ip4DatagramKey key{.Dst = head.Destination(),
                           .Src = head.Source(),
                           .Id = std::byteswap(head.Record().Identification),
                           .Protocol = head.Protocol()};
  auto& bucket = BucketOf(table, key);
  if (auto* known = bucket.FindIf([&key](const Ip4ReassemblyEntry* entry) { return entry->Key == key; })) return *known;

  Owned<Ip4ReassemblyEntry> entry = TRY(Make<Ip4ReassemblyEntry>());
  entry->Key = key;
  TRY(table.Entries.Reserve(table.Entries.size() + 1));
  TRY(bucket.Insert(0, entry.Get()));
  Ip4ReassemblyEntry* made = entry.Get();
  Ignore(table.Entries.Append(std::move(entry)));
  return made;
}

Owned<Ip4ReassemblyEntry> TakeEntry(Ip4ReassemblyTable& table, Ip4ReassemblyEntry& entry) {
  table.Weight -= entry.Weight;
  Vector<Ip4ReassemblyEntry*>& bucket = BucketOf(table, entry.Key);
  bucket.EraseAll(&entry);
  const Owned<Ip4ReassemblyEntry>* listed = table.Entries.FindIf([&](const auto& one) { return one.Get() == &entry; });
  Owned<Ip4ReassemblyEntry> taken = table.Entries.Take(table.Entries.IndexOf(listed));
  // Nothing stays held while no datagram is being put together.
  if (bucket.empty()) bucket = {};
  if (table.Entries.empty()) table.Entries = {};
  return taken;
}

// Where it overlaps those that are there, the new fragment gives way, except to those that it covers whole.
void Insert(Ip4ReassemblyEntry& entry, Packet fragment) {
  // An empty one can only tell the length. More of them would pin buffers that the whole datagram's weight omits.
  if (fragment->TotalSize == 0 && entry.TotalLen != 0) return;
  // From the back, where a fragment that arrives in order belongs.
  NET_BUFFER* previous = entry.Fragments.Last();
  while (previous != nullptr && StartOf(*previous) > StartOf(fragment)) previous = entry.Fragments.Before(*previous);
  if (previous != nullptr && StartOf(fragment) < EndOf(*previous)) {
    if (EndOf(fragment) <= EndOf(*previous)) return;
    InfoOf(fragment).Start += NetBufferTrim(fragment, EndOf(*previous) - StartOf(fragment), PacketEnd::kHead);
  }

  NET_BUFFER* next = previous != nullptr ? entry.Fragments.After(*previous) : entry.Fragments.First();
  while (next != nullptr && EndOf(*next) <= EndOf(fragment)) {
    const Packet covered = entry.Fragments.Take(*std::exchange(next, entry.Fragments.After(*next)));
    entry.CurLen -= covered->TotalSize;
    entry.Weight -= WeightOf(covered);
  }
  if (next != nullptr && StartOf(*next) < EndOf(fragment)) {
    if (StartOf(*next) == StartOf(fragment)) return;
    NetBufferTrim(fragment, EndOf(fragment) - StartOf(*next), PacketEnd::kTail);
  }

  entry.CurLen += fragment->TotalSize;
  entry.Weight += WeightOf(fragment);
  if (!Ip4HeaderView::Of(fragment).Has(kMoreFragments) && entry.TotalLen == 0) entry.TotalLen = EndOf(fragment);
  entry.Fragments.InsertBefore(next, std::move(fragment));
}

Result<Packet> Join(Owned<Ip4ReassemblyEntry> entry) {
  if (EndOf(*entry->Fragments.Last()) != entry->TotalLen) return Error(EFI_INVALID_PARAMETER);
  NET_BUFFER& first = *entry->Fragments.First();
  Packet whole = TRY(NetBufferFromList(std::move(entry->Fragments), kMaxHeaderSize));
  whole->Ip = first.Ip;
  InfoOf(whole) = InfoOf(first);
  return whole;
}

}  // namespace

Packet Ip4FragmentAdd(Ip4ReassemblyTable& table, Packet fragment) {
  Ip4ReassemblyEntry* entry = EntryFor(table, Ip4HeaderView::Of(fragment)).ValueOr(nullptr);
  if (entry == nullptr) return {};
  table.Weight -= entry->Weight;
  Insert(*entry, std::move(fragment));
  table.Weight += entry->Weight;
  if (entry->TotalLen != 0 && entry->CurLen >= entry->TotalLen) return Join(TakeEntry(table, *entry)).ValueOr({});

  while (table.Weight > kMaxReassemblyWeight) TakeEntry(table, *table.Entries.front());
  return {};
}

void Ip4ReassemblyTick(Ip4ReassemblyTable& table) {
  for (size_t i = 0; i < table.Entries.size();) {
    Ip4ReassemblyEntry& entry = *table.Entries[i];
    if (--entry.Life == 0) {
      TakeEntry(table, entry);
    } else {
      ++i;
    }
  }
}

void Ip4ReassemblyTableClean(Ip4ReassemblyTable& table) {
  while (!table.Entries.empty()) TakeEntry(table, *table.Entries.back());
}

}  // namespace netquad
