// Packets: runs of bytes that point into shared, reference-counted data, so that adding a header, cutting a fragment
// or wrapping a caller's buffers copies no payload.
//
//   Packet packet = TRY(NetBufferAlloc(kHeaderRoom + size));
//   NetBufferReserveHead(packet, kHeaderRoom);
//   const MutableByteSpan payload = TRY(NetBufferAllocSpace(packet, size, PacketEnd::kTail));
//
// Whoever keeps a packet holds a Packet; functions that only look at or change one take a NET_BUFFER&. A packet holds
// less than 4 GiB, and what would exceed that, or reach outside a packet, is EFI_BAD_BUFFER_SIZE. Nothing is locked:
// the users of a packet run at one task priority.
#pragma once

#include <span>

#include "lib/base/bytes.h"
#include "lib/base/pool.h"
#include "lib/base/result.h"
#include "uefi/list_link.h"
#include "uefi/network_fragment.h"

using NET_BUFFER_FRAGMENT = EFI_FRAGMENT_DATA;

enum class PacketEnd { kHead, kTail };

// One run of a packet's bytes, Head to Tail, and the room around it into which it may grow. A run may be empty.
struct NET_BUFFER_BLOCK_OP {
  UINT8* BlockHead;
  UINT8* BlockTail;
  UINT8* Head;
  UINT8* Tail;

  size_t Size() const { return static_cast<size_t>(Tail - Head); }
  MutableByteSpan Span() const { return {Head, Tail}; }
};

// The data behind one or more packets.
struct NET_BUFFER_VECTOR;

// Lies in one pool block with its BlockOpNum runs, which follow it.
struct NET_BUFFER {
  UINT32 Signature;
  UINT32 RefCnt;
  // For PacketList; a packet is on at most one.
  LIST_LINK Link;
  // The holder's own pointers to headers. Only a clone inherits them.
  void* Ip;
  void* TransportHead;
  // The holder's notes on the packet, zero at first. Clones, duplicates and fragments inherit them.
  alignas(8) UINT8 ProtocolData[64];
  NET_BUFFER_VECTOR* Vector;
  UINT32 BlockOpNum;
  UINT32 TotalSize;

  std::span<NET_BUFFER_BLOCK_OP> BlockOps() { return {reinterpret_cast<NET_BUFFER_BLOCK_OP*>(this + 1), BlockOpNum}; }
  std::span<const NET_BUFFER_BLOCK_OP> BlockOps() const { return const_cast<NET_BUFFER*>(this)->BlockOps(); }

  // ProtocolData as the holder's record.
  template <PlainRecord Notes>
  Notes& ProtocolDataAs() {
    static_assert(sizeof(Notes) <= sizeof(ProtocolData) && alignof(Notes) <= kPoolAlignment);
    return *reinterpret_cast<Notes*>(ProtocolData);
  }

  // Whether another holder, clone or fragment would see a write to the packet's bytes.
  bool IsShared() const;
};

// Gives up one reference. It is Packet's to call.
void NetBufferRelease(NET_BUFFER& buffer);

// One reference to a packet, or to none. A copy is a second holder of the very same packet.
class Packet {
 public:
  // One more reference to a packet that somebody holds.
  static Packet Share(NET_BUFFER& buffer) {
    ++buffer.RefCnt;
    return Adopt(buffer);
  }
  // Takes over a reference that is already counted.
  static Packet Adopt(NET_BUFFER& buffer) {
    Packet packet;
    packet.buffer_ = &buffer;
    return packet;
  }

  constexpr Packet() = default;
  Packet(const Packet& other) : buffer_(other.buffer_) {
    if (buffer_ != nullptr) ++buffer_->RefCnt;
  }
  Packet(Packet&& other) noexcept : buffer_(other.Release()) {}
  Packet& operator=(Packet other) noexcept {
    std::swap(buffer_, other.buffer_);
    return *this;
  }
  ~Packet() { Reset(); }

  NET_BUFFER* Get() const { return buffer_; }
  NET_BUFFER* operator->() const { return buffer_; }
  NET_BUFFER& operator*() const { return *buffer_; }
  operator NET_BUFFER&() const { return *buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }

  void Reset() {
    if (buffer_ != nullptr) NetBufferRelease(*Release());
  }
  // Hands the reference to whoever will Adopt it.
  [[nodiscard]] NET_BUFFER* Release() { return std::exchange(buffer_, nullptr); }

 private:
  NET_BUFFER* buffer_ = nullptr;
};

// The duty to tell the owner of outside memory, exactly once, that no packet points into it any more.
class BufferLoan {
 public:
  // For memory that is known to outlive its packets.
  constexpr BufferLoan() = default;
  BufferLoan(void (*free)(void* argument), void* argument) : free_(free), argument_(argument) {}
  // The loan ends by destroying the object.
  template <typename Lender>
  BufferLoan(Owned<Lender> lender)
      : BufferLoan([](void* object) { Owned<Lender>(static_cast<Lender*>(object)).Reset(); }, lender.Release()) {}

  BufferLoan(BufferLoan&& other) noexcept : free_(std::exchange(other.free_, nullptr)), argument_(other.argument_) {}
  BufferLoan& operator=(BufferLoan other) noexcept {
    std::swap(free_, other.free_);
    std::swap(argument_, other.argument_);
    return *this;
  }
  ~BufferLoan() {
    if (free_ != nullptr) free_(argument_);
  }

  explicit operator bool() const { return free_ != nullptr; }

 private:
  void (*free_)(void*) = nullptr;
  void* argument_ = nullptr;
};

// An empty packet with `room` bytes of tail room.
Result<Packet> NetBufferAlloc(size_t room);
// Turns tail room of a packet fresh from NetBufferAlloc into head room.
void NetBufferReserveHead(NET_BUFFER& buffer, size_t length);

// A packet over the same bytes, which can be trimmed and listed by itself.
Result<Packet> NetBufferClone(const NET_BUFFER& buffer);
// A packet over `length` of the same bytes, at least one, behind head room of its own.
Result<Packet> NetBufferFragment(const NET_BUFFER& buffer, size_t offset, size_t length, size_t head_space = 0);
// A copy of the bytes, in one run.
Result<Packet> NetBufferDuplicate(const NET_BUFFER& buffer, size_t head_space = 0);

// A packet over outside memory. Its first `head_length` bytes can be read in place, as zeros where the packet is
// shorter; they are a copy unless the first fragment holds them all. On failure the loan ends at once.
Result<Packet> NetBufferFromFragments(std::span<const NET_BUFFER_FRAGMENT> fragments, size_t head_space,
                                      size_t head_length, BufferLoan loan = {});
// Releases a packet but passes its loan on, to a replacement that was built without one over the same outside memory.
void NetBufferReleaseIpSec(Packet replaced, NET_BUFFER& replacement);

// Adds uninitialised bytes at one end and returns them. Without the room it changes nothing.
Result<MutableByteSpan> NetBufferAllocSpace(NET_BUFFER& buffer, size_t length, PacketEnd end);
// Removes at most `length` bytes from one end, and returns how many.
size_t NetBufferTrim(NET_BUFFER& buffer, size_t length, PacketEnd end);

// The bytes from `offset` to the end of the run that holds it: none beyond the packet.
MutableByteSpan NetBufferBytePointer(const NET_BUFFER& buffer, size_t offset = 0);
// Copies as many bytes from `offset` on as the packet has and `destination` takes, and returns how many.
size_t NetBufferCopyOut(const NET_BUFFER& buffer, size_t offset, MutableByteSpan destination);

// A copy of the number or record at `offset`, whatever runs it lies in.
template <PlainRecord T>
Result<T> NetBufferRead(const NET_BUFFER& buffer, size_t offset = 0) {
  T value;
  if (NetBufferCopyOut(buffer, offset, MutableBytesOf(value)) != sizeof(T)) return Error(EFI_BAD_BUFFER_SIZE);
  return value;
}

// Lists the runs that aren't empty and returns how many, or EFI_BUFFER_TOO_SMALL. BlockOpNum entries always suffice.
Result<size_t> NetBufferToFragments(const NET_BUFFER& buffer, std::span<NET_BUFFER_FRAGMENT> table);

// The table at the end of a network protocol's transmit or receive record.
template <typename Record>
auto FragmentsOf(Record& record) {
  return std::span(&record.FragmentTable[0], record.FragmentCount);
}

// Such a record whose table lists a packet's runs. Its other fields, the length too, are zero.
template <PlainRecord Record>
Result<Owned<Record>> MakeFragmentRecord(const NET_BUFFER& buffer) {
  using Count = decltype(Record::FragmentCount);
  if (buffer.BlockOpNum != static_cast<Count>(buffer.BlockOpNum)) return Error(EFI_BAD_BUFFER_SIZE);
  const size_t size = sizeof(Record) + (buffer.BlockOpNum - 1) * sizeof(NET_BUFFER_FRAGMENT);
  Owned<Record> record(static_cast<Record*>(PoolAllocZeroed(size)));
  if (!record) return Error(EFI_OUT_OF_RESOURCES);
  record->FragmentCount = static_cast<Count>(*NetBufferToFragments(buffer, {record->FragmentTable, buffer.BlockOpNum}));
  return record;
}
