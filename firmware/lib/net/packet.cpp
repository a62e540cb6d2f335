#include "lib/net/packet.h"

// Lies in one pool block with the bytes that the library provides, which follow it.
struct NET_BUFFER_VECTOR {
  UINT32 Signature;
  UINT32 RefCnt;
  // Of all the other bytes that its packets point to.
  BufferLoan Loan;
};

namespace {

constexpr UINT32 kBufferSignature = 0x6675626E;  // "nbuf"
constexpr UINT32 kVectorSignature = 0x6365766E;  // "nvec"

// The sum, if a packet can be that long.
Result<size_t> AddLengths(size_t first, size_t second) {
  if (first > UINT32_MAX || second > UINT32_MAX - first) return Error(EFI_BAD_BUFFER_SIZE);
  return first + second;
}

size_t Smaller(size_t first, size_t second) { return first < second ? first : second; }

NET_BUFFER_VECTOR* ShareVector(const NET_BUFFER& buffer) {
  ++buffer.Vector->RefCnt;
  return buffer.Vector;
}

void NetBufferVectorRelease(NET_BUFFER_VECTOR* vector) {
  ASSERT(vector->Signature == kVectorSignature && vector->RefCnt > 0);
  if (--vector->RefCnt == 0) Owned<NET_BUFFER_VECTOR>(vector).Reset();
}

void NetBufferFragmentVectorFree(void* source) { NetBufferVectorRelease(static_cast<NET_BUFFER_VECTOR*>(source)); }

// A packet of empty runs, as yet without a vector.
Result<Packet> NetBufferAllocShell(size_t run_count) {
  ASSERT(run_count >= 1);
  TRY(AddLengths(run_count, 0));
  auto* buffer =
      static_cast<NET_BUFFER*>(PoolAllocZeroed(sizeof(NET_BUFFER) + run_count * sizeof(NET_BUFFER_BLOCK_OP)));
  if (buffer == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  buffer->Signature = kBufferSignature;
  buffer->RefCnt = 1;
  buffer->BlockOpNum = static_cast<UINT32>(run_count);
  return Packet::Adopt(*buffer);
}

// Gives a shell a vector of its own with `size` bytes. They become the tail room of its first run.
Result<void> NetBufferSetBlock(NET_BUFFER& shell, size_t size, BufferLoan loan) {
  void* block = PoolAlloc(sizeof(NET_BUFFER_VECTOR) + TRY(AddLengths(size, 0)));
  if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  shell.Vector = new (block) NET_BUFFER_VECTOR{.Signature = kVectorSignature, .RefCnt = 1, .Loan = std::move(loan)};
  auto* data = reinterpret_cast<UINT8*>(shell.Vector + 1);
  shell.BlockOps()[0] = {.BlockHead = data, .BlockTail = data + size, .Head = data, .Tail = data};
  return {};
}

// A run over bytes that aren't the packet's alone, and so without room.
void NetBufferSetBlockOp(NET_BUFFER_BLOCK_OP& run, MutableByteSpan bytes) {
  UINT8* end = bytes.data() + bytes.size();
  run = {.BlockHead = bytes.data(), .BlockTail = end, .Head = bytes.data(), .Tail = end};
}

// Removes at most `length` bytes, and returns how many.
size_t NetBufferTrimBlockOp(NET_BUFFER_BLOCK_OP& run, size_t length, PacketEnd end) {
  const size_t removed = Smaller(length, run.Size());
  if (end == PacketEnd::kHead) {
    run.Head += removed;
  } else {
    run.Tail -= removed;
  }
  return removed;
}

size_t RoomOf(const NET_BUFFER_BLOCK_OP& run, PacketEnd end) {
  return static_cast<size_t>(end == PacketEnd::kHead ? run.Head - run.BlockHead : run.BlockTail - run.Tail);
}

void InheritProtocolData(NET_BUFFER& heir, const NET_BUFFER& source) {
  __builtin_memcpy(heir.ProtocolData, source.ProtocolData, sizeof(heir.ProtocolData));
}

struct Position {
  size_t run;
  size_t offset_in_run;
};

// Where a byte of the packet lies.
Position Locate(const NET_BUFFER& buffer, size_t offset) {
  ASSERT(offset < buffer.TotalSize);
  size_t run = 0;
  for (; offset >= buffer.BlockOps()[run].Size(); ++run) offset -= buffer.BlockOps()[run].Size();
  return {run, offset};
}

MutableByteSpan BytesOfFragment(const NET_BUFFER_FRAGMENT& fragment) {
  return MutableBytesAt(fragment.FragmentBuffer, fragment.FragmentLength);
}

// Moves the packet's first bytes out of the runs that follow into the tail room of the first, and zeroes what is left
// of that room.
void GatherHead(NET_BUFFER& buffer) {
  NET_BUFFER_BLOCK_OP& head = buffer.BlockOps()[0];
  for (NET_BUFFER_BLOCK_OP& run : buffer.BlockOps().subspan(1)) {
    const size_t count = Smaller(RoomOf(head, PacketEnd::kTail), run.Size());
    if (count == 0) continue;
    __builtin_memcpy(head.Tail, run.Head, count);
    head.Tail += count;
    NetBufferSetBlockOp(run, run.Span().subspan(count));
  }
  __builtin_memset(head.Tail, 0, RoomOf(head, PacketEnd::kTail));
  head.BlockTail = head.Tail;

  // Drops the runs that were used up.
  size_t kept = 1;
  for (const NET_BUFFER_BLOCK_OP& run : buffer.BlockOps().subspan(1)) {
    if (run.Size() != 0) buffer.BlockOps()[kept++] = run;
  }
  buffer.BlockOpNum = static_cast<UINT32>(kept);
}

}  // namespace

bool NET_BUFFER::IsShared() const { return RefCnt > 1 || Vector->RefCnt > 1; }

void NetBufferRelease(NET_BUFFER& buffer) {
  ASSERT(buffer.Signature == kBufferSignature && buffer.RefCnt > 0);
  if (--buffer.RefCnt > 0) return;
  NET_BUFFER_VECTOR* vector = buffer.Vector;
  PoolRelease(&buffer);
  if (vector != nullptr) NetBufferVectorRelease(vector);
}

Result<Packet> NetBufferAlloc(size_t room) {
  Packet packet = TRY(NetBufferAllocShell(1));
  TRY(NetBufferSetBlock(packet, room, {}));
  return packet;
}

void NetBufferReserveHead(NET_BUFFER& buffer, size_t length) {
  NET_BUFFER_BLOCK_OP& run = buffer.BlockOps()[0];
  ASSERT(buffer.TotalSize == 0 && length <= RoomOf(run, PacketEnd::kTail));
  run.Head += length;
  run.Tail += length;
}

Result<Packet> NetBufferClone(const NET_BUFFER& buffer) {
  Packet clone = TRY(NetBufferAllocShell(buffer.BlockOpNum));
  clone->Vector = ShareVector(buffer);
  clone->Ip = buffer.Ip;
  clone->TransportHead = buffer.TransportHead;
  clone->TotalSize = buffer.TotalSize;
  InheritProtocolData(clone, buffer);
  __builtin_memcpy(clone->BlockOps().data(), buffer.BlockOps().data(), buffer.BlockOps().size_bytes());
  return clone;
}

Result<Packet> NetBufferFragment(const NET_BUFFER& buffer, size_t offset, size_t length, size_t head_space) {
  if (length == 0 || TRY(AddLengths(offset, length)) > buffer.TotalSize) return Error(EFI_BAD_BUFFER_SIZE);
  const Position first = Locate(buffer, offset);
  const Position last = Locate(buffer, offset + length - 1);
  size_t next_run = head_space > 0 ? 1 : 0;
  Packet fragment = TRY(NetBufferAllocShell(next_run + last.run - first.run + 1));
  if (head_space > 0) {
    TRY(NetBufferSetBlock(fragment, head_space, BufferLoan(NetBufferFragmentVectorFree, ShareVector(buffer))));
    NetBufferReserveHead(fragment, head_space);
  } else {
    fragment->Vector = ShareVector(buffer);
  }
  for (size_t run = first.run; run <= last.run; ++run) {
    MutableByteSpan bytes = buffer.BlockOps()[run].Span();
    if (run == last.run) bytes = bytes.first(last.offset_in_run + 1);
    if (run == first.run) bytes = bytes.subspan(first.offset_in_run);
    NetBufferSetBlockOp(fragment->BlockOps()[next_run++], bytes);
  }
  fragment->TotalSize = static_cast<UINT32>(length);
  InheritProtocolData(fragment, buffer);
  return fragment;
}

Result<Packet> NetBufferDuplicate(const NET_BUFFER& buffer, size_t head_space) {
  Packet duplicate = TRY(NetBufferAlloc(TRY(AddLengths(head_space, buffer.TotalSize))));
  NetBufferReserveHead(duplicate, head_space);
  NetBufferCopyOut(buffer, 0, TRY(NetBufferAllocSpace(duplicate, buffer.TotalSize, PacketEnd::kTail)));
  InheritProtocolData(duplicate, buffer);
  return duplicate;
}

Result<Packet> NetBufferFromFragments(std::span<const NET_BUFFER_FRAGMENT> fragments, size_t head_space,
                                      size_t head_length, BufferLoan loan) {
  size_t total = 0;
  for (const NET_BUFFER_FRAGMENT& fragment : fragments) total = TRY(AddLengths(total, fragment.FragmentLength));
  if (!fragments.empty() && fragments[0].FragmentLength >= head_length) head_length = 0;
  const size_t own_size = TRY(AddLengths(head_space, head_length));

  size_t next_run = own_size > 0 || fragments.empty() ? 1 : 0;
  Packet packet = TRY(NetBufferAllocShell(next_run + fragments.size()));
  TRY(NetBufferSetBlock(packet, own_size, std::move(loan)));
  NetBufferReserveHead(packet, head_space);
  for (const NET_BUFFER_FRAGMENT& fragment : fragments) {
    NetBufferSetBlockOp(packet->BlockOps()[next_run++], BytesOfFragment(fragment));
  }
  packet->TotalSize = static_cast<UINT32>(total);
  if (head_length > 0) GatherHead(packet);
  return packet;
}

void NetBufferReleaseIpSec(Packet replaced, NET_BUFFER& replacement) {
  ASSERT(!replacement.Vector->Loan);
  replacement.Vector->Loan = std::move(replaced->Vector->Loan);
  replaced.Reset();
}

Result<MutableByteSpan> NetBufferAllocSpace(NET_BUFFER& buffer, size_t length, PacketEnd end) {
  const size_t total = TRY(AddLengths(buffer.TotalSize, length));
  const bool at_head = end == PacketEnd::kHead;
  size_t index = buffer.TotalSize == 0 ? 0 : Locate(buffer, at_head ? 0 : buffer.TotalSize - 1).run;
  // Only the empty run right beside the outermost bytes may take over.
  if (RoomOf(buffer.BlockOps()[index], end) < length) {
    if (at_head && index > 0) --index;
    if (!at_head && index + 1 < buffer.BlockOpNum) ++index;
  }
  NET_BUFFER_BLOCK_OP& run = buffer.BlockOps()[index];
  if (RoomOf(run, end) < length) return Error(EFI_BAD_BUFFER_SIZE);

  buffer.TotalSize = static_cast<UINT32>(total);
  if (at_head) {
    run.Head -= length;
    return run.Span().first(length);
  }
  run.Tail += length;
  return run.Span().last(length);
}

size_t NetBufferTrim(NET_BUFFER& buffer, size_t length, PacketEnd end) {
  const size_t removed = Smaller(length, buffer.TotalSize);
  buffer.TotalSize -= static_cast<UINT32>(removed);
  for (size_t step = 0, left = removed; left > 0; ++step) {
    const size_t index = end == PacketEnd::kHead ? step : buffer.BlockOpNum - 1 - step;
    left -= NetBufferTrimBlockOp(buffer.BlockOps()[index], left, end);
  }
  return removed;
}

MutableByteSpan NetBufferBytePointer(const NET_BUFFER& buffer, size_t offset) {
  if (offset >= buffer.TotalSize) return {};
  const Position position = Locate(buffer, offset);
  return buffer.BlockOps()[position.run].Span().subspan(position.offset_in_run);
}

size_t NetBufferCopyOut(const NET_BUFFER& buffer, size_t offset, MutableByteSpan destination) {
  size_t copied = 0;
  for (NET_BUFFER_BLOCK_OP run : buffer.BlockOps()) {
    if (copied == destination.size()) break;
    offset -= NetBufferTrimBlockOp(run, offset, PacketEnd::kHead);
    const size_t count = Smaller(run.Size(), destination.size() - copied);
    if (count != 0) __builtin_memcpy(destination.data() + copied, run.Head, count);
    copied += count;
  }
  return copied;
}

Result<size_t> NetBufferToFragments(const NET_BUFFER& buffer, std::span<NET_BUFFER_FRAGMENT> table) {
  size_t count = 0;
  for (const NET_BUFFER_BLOCK_OP& run : buffer.BlockOps()) {
    if (run.Size() == 0) continue;
    if (count == table.size()) return Error(EFI_BUFFER_TOO_SMALL);
    table[count++] = {.FragmentLength = static_cast<UINT32>(run.Size()), .FragmentBuffer = run.Head};
  }
  return count;
}
