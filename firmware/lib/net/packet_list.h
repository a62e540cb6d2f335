// Packets in order: a list that holds them, and a queue that reads as one stretch of bytes. Neither allocates.
#pragma once

#include "lib/base/list.h"
#include "lib/net/packet.h"

class PacketList;

// Takes every packet off the list and releases it.
void NetBufferListRelease(PacketList& list);

// Holds a reference to each of its packets. A range-for may Take the packet that it is at.
class PacketList {
 public:
  constexpr PacketList() = default;
  PacketList(PacketList&& other) noexcept;
  PacketList& operator=(PacketList&&) = delete;
  ~PacketList() { NetBufferListRelease(*this); }

  auto begin() const { return View().begin(); }
  auto end() const { return View().end(); }
  bool empty() const { return View().empty(); }

  // Null where the list ends.
  NET_BUFFER* First() const { return View().First(); }
  NET_BUFFER* Last() const { return View().Last(); }
  NET_BUFFER* After(const NET_BUFFER& member) const { return View().After(member); }
  NET_BUFFER* Before(const NET_BUFFER& member) const { return View().Before(member); }

  void Append(Packet packet) { InsertBefore(nullptr, std::move(packet)); }
  // Before null is at the end.
  void InsertBefore(NET_BUFFER* member, Packet packet);
  Packet Take(NET_BUFFER& member);
  // No packet, if the list is empty.
  Packet TakeFirst() { return empty() ? Packet() : Take(*First()); }

 private:
  ListView<&NET_BUFFER::Link> View() const { return ListView<&NET_BUFFER::Link>(head_); }

  LIST_LINK head_ = {&head_, &head_};
};

// One packet over the bytes of all these, as by NetBufferFromFragments. It keeps them until its own data is released.
Result<Packet> NetBufferFromList(PacketList packets, size_t head_space = 0, size_t head_length = 0);

// A queued packet must keep its size.
struct NET_BUFFER_QUEUE {
  PacketList Buffers;
  UINT32 BufBytes = 0;
  UINT32 BufNum = 0;
};

// EFI_BAD_BUFFER_SIZE if the queue would reach 4 GiB.
Result<void> NetBufferQueueAppend(NET_BUFFER_QUEUE& queue, Packet packet);
// As NetBufferCopyOut.
size_t NetBufferQueueCopyOut(const NET_BUFFER_QUEUE& queue, size_t offset, MutableByteSpan destination);
void NetBufferQueueFlush(NET_BUFFER_QUEUE& queue);
