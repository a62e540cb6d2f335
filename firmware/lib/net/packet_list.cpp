#include "lib/net/packet_list.h"

PacketList::PacketList(PacketList&& other) noexcept {
  // Our head takes the other's place in the ring.
  LinkBefore(other.head_, head_);
  Unlink(other.head_);
  other.head_ = {&other.head_, &other.head_};
}

void PacketList::InsertBefore(NET_BUFFER* member, Packet packet) {
  ASSERT(packet->Link.ForwardLink == nullptr);
  LinkBefore(member != nullptr ? member->Link : head_, packet.Release()->Link);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): it changes the list, through the member's links.
Packet PacketList::Take(NET_BUFFER& member) {
  Unlink(member.Link);
  member.Link = {};
  return Packet::Adopt(member);
}

void NetBufferListRelease(PacketList& list) {
  // The end of a packet's loan may itself take packets off the list.
  while (!list.empty()) list.TakeFirst();
}

Result<Packet> NetBufferFromList(PacketList packets, size_t head_space, size_t head_length) {
  size_t run_count = 0;
  for (const NET_BUFFER& buffer : packets) run_count += buffer.BlockOpNum;
  Vector<NET_BUFFER_FRAGMENT> table = TRY(Vector<NET_BUFFER_FRAGMENT>::WithSize(run_count));
  size_t used = 0;
  for (const NET_BUFFER& buffer : packets) used += *NetBufferToFragments(buffer, table.Span().subspan(used));
  Owned<PacketList> lender = TRY(Make<PacketList>(std::move(packets)));
  return NetBufferFromFragments(table.Span().first(used), head_space, head_length, std::move(lender));
}

Result<void> NetBufferQueueAppend(NET_BUFFER_QUEUE& queue, Packet packet) {
  if (packet->TotalSize > UINT32_MAX - queue.BufBytes) return Error(EFI_BAD_BUFFER_SIZE);
  queue.BufBytes += packet->TotalSize;
  ++queue.BufNum;
  queue.Buffers.Append(std::move(packet));
  return {};
}

size_t NetBufferQueueCopyOut(const NET_BUFFER_QUEUE& queue, size_t offset, MutableByteSpan destination) {
  size_t copied = 0;
  for (const NET_BUFFER& buffer : queue.Buffers) {
    copied += NetBufferCopyOut(buffer, offset, destination.subspan(copied));
    offset = offset > buffer.TotalSize ? offset - buffer.TotalSize : 0;
  }
  return copied;
}

void NetBufferQueueFlush(NET_BUFFER_QUEUE& queue) {
  NetBufferListRelease(queue.Buffers);
  queue.BufBytes = 0;
  queue.BufNum = 0;
}
