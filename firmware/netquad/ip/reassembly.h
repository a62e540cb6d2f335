// Putting fragments together, without copying them.
#pragma once

#include "lib/net/packet_list.h"
#include "netquad/ip/header.h"

namespace netquad {

inline constexpr UINT32 kReassemblySeconds = 120;
// Beyond this weight of fragments the oldest datagrams are given up.
inline constexpr size_t kMaxReassemblyWeight = size_t{4} << 20;

struct Ip4DatagramKey {
  bool operator==(const Ip4DatagramKey&) const = default;

  Ip4Address Dst;
  Ip4Address Src;
  UINT16 Id;
  UINT8 Protocol;
};

struct Ip4ReassemblyEntry {
  Ip4DatagramKey Key;
  // Of the payload; 0 until the last fragment has been seen.
  size_t TotalLen;
  size_t CurLen;
  size_t Weight;
  // In order, and without overlap.
  PacketList Fragments;
  UINT32 Life = kReassemblySeconds;
};

struct Ip4ReassemblyTable {
  static constexpr size_t kBuckets = 31;

  // The entries by their key's hash, the latest first.
  Vector<Ip4ReassemblyEntry*> Buckets[kBuckets];
  // The oldest first.
  Vector<Owned<Ip4ReassemblyEntry>> Entries;
  size_t Weight = 0;
};

// Takes a received fragment. Gives the whole datagram, with head room, if this one completes it; else no packet.
Packet Ip4FragmentAdd(Ip4ReassemblyTable& table, Packet fragment);

// Once a second.
void Ip4ReassemblyTick(Ip4ReassemblyTable& table);
void Ip4ReassemblyTableClean(Ip4ReassemblyTable& table);

}  // namespace netquad
