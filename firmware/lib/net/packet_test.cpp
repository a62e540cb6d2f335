#include "lib/net/packet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/net/checksum.h"
#include "lib/net/packet_list.h"
#include "tests/support/firmware.h"
#include "tests/support/hex.h"
#include "uefi/ip4.h"

namespace {

constexpr PacketEnd kHead = PacketEnd::kHead;
constexpr PacketEnd kTail = PacketEnd::kTail;

// Outside memory that is freed when its loan ends, so that the sanitizer sees a packet that outlives it.
struct Lender {
  ~Lender() {
    if (ended != nullptr) ++*ended;
  }

  std::vector<std::vector<char>> pieces;
  int* ended = nullptr;
};

// A packet over the pieces of a text such as "abc|defgh".
Result<Packet> Over(std::string_view pieces, size_t head_space = 0, size_t head_length = 0, int* ended = nullptr) {
  Owned<Lender> lender = TRY(Make<Lender>());
  lender->ended = ended;
  lender->pieces.emplace_back();
  for (const char letter : pieces)
    letter == '|' ? void(lender->pieces.emplace_back()) : lender->pieces.back().push_back(letter);
  std::vector<NET_BUFFER_FRAGMENT> table;
  for (std::vector<char>& piece : lender->pieces) {
    piece.shrink_to_fit();
    table.push_back({static_cast<UINT32>(piece.size()), piece.data()});
  }
  return NetBufferFromFragments(table, head_space, head_length, std::move(lender));
}

// The runs that aren't empty, in the same form.
std::string Runs(const NET_BUFFER& buffer) {
  const Owned<EFI_IP4_RECEIVE_DATA> record = *MakeFragmentRecord<EFI_IP4_RECEIVE_DATA>(buffer);
  std::string text;
  size_t total = 0;
  for (const NET_BUFFER_FRAGMENT& run : FragmentsOf(*record)) {
    text.append(text.empty() ? "" : "|").append(static_cast<const char*>(run.FragmentBuffer), run.FragmentLength);
    total += run.FragmentLength;
  }
  EXPECT_EQ(total, buffer.TotalSize);
  return text;
}

std::string Copied(const NET_BUFFER& buffer, size_t offset = 0, size_t length = 1000) {
  std::string text(length, '?');
  text.resize(NetBufferCopyOut(buffer, offset, MutableBytesOf(text)));
  return text;
}

bool Add(NET_BUFFER& buffer, std::string_view text, PacketEnd end) {
  const Result<MutableByteSpan> space = NetBufferAllocSpace(buffer, text.size(), end);
  if (space) std::copy(text.begin(), text.end(), space->begin());
  return space.Ok();
}

TEST(Packet, GrowsOnlyIntoItsRoom) {
  Packet packet = *NetBufferAlloc(7);
  NetBufferReserveHead(packet, 3);
  EXPECT_FALSE(Add(packet, "12345", kTail));
  EXPECT_TRUE(Add(packet, "data", kTail));
  EXPECT_FALSE(Add(packet, "1234", kHead));
  EXPECT_TRUE(Add(packet, "IP", kHead));
  EXPECT_TRUE(Add(packet, "E", kHead));
  EXPECT_FALSE(Add(packet, "1", kHead));
  EXPECT_EQ(Runs(packet), "EIPdata");

  // Trimmed bytes become room again, but only the next run's is used.
  packet = *Over("abc|def|gh|ijklm");
  NetBufferTrim(packet, 7, kTail);
  EXPECT_FALSE(Add(packet, "123", kTail));
  EXPECT_TRUE(Add(packet, "12", kTail));
  EXPECT_EQ(Runs(packet), "abc|def|12");
}

TEST(Packet, GathersTheHeadOfOutsideFragments) {
  const struct {
    const char* pieces;
    size_t head_length;
    const char* runs;
  } kCases[] = {
      {"abc|defgh", 0, "abc|defgh"},
      {"abc|defgh", 3, "abc|defgh"},
      {"abc|defgh", 5, "abcde|fgh"},
      {"a|bc|def", 3, "abc|def"},
      {"|a||bcd|e", 2, "ab|cd|e"},
      {"a|bc", 60, "abc"},
      {"abc", 60, "abc"},
      {"", 60, ""},
  };
  for (const auto& [pieces, head_length, runs] : kCases) {
    for (const size_t head_space : {0, 2}) {
      SCOPED_TRACE(testing::Message() << pieces << ", " << head_length << ", " << head_space);
      const Packet packet = *Over(pieces, head_space, head_length);
      EXPECT_EQ(Runs(packet), runs);
      if (head_length > 0 && packet->TotalSize > 0) {
        std::string padded = Copied(packet);
        padded.resize(head_length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(NetBufferBytePointer(packet).data()), head_length), padded);
      }
      const std::string before = Copied(packet);
      EXPECT_EQ(Add(packet, "IP", kHead), head_space != 0);
      EXPECT_EQ(Copied(packet, head_space), before);
    }
  }
}

TEST(Packet, CutsFragments) {
  const struct {
    size_t offset, length;
    const char* runs;
  } kCases[] = {
      {0, 9, "abc|defgh|i"},
      {2, 4, "c|def"},
      {3, 5, "defgh"},
      {4, 1, "e"},
      {8, 1, "i"},
      {0, 0, nullptr},
      {1, 9, nullptr},
      {9, 1, nullptr},
      {UINT32_MAX, 2, nullptr},
      {2, UINT32_MAX, nullptr},
      {SIZE_MAX, 2, nullptr},
  };
  const Packet whole = *Over("abc||defgh|i");
  for (const auto& [offset, length, runs] : kCases) {
    SCOPED_TRACE(testing::Message() << offset << ", " << length);
    const Result<Packet> fragment = NetBufferFragment(whole, offset, length, 2);
    ASSERT_EQ(fragment.Status(), runs != nullptr ? EFI_SUCCESS : EFI_BAD_BUFFER_SIZE);
    if (runs == nullptr) continue;
    EXPECT_TRUE(Add(*fragment, "IP", kHead));
    EXPECT_FALSE(Add(*fragment, "!", kTail));
    EXPECT_EQ(Runs(*fragment), std::string("IP|") + runs);
  }
  EXPECT_EQ(Runs(whole), "abc|defgh|i");
}

TEST(Packet, RefusesWhatDoesNotFit) {
  char byte = 0;
  const NET_BUFFER_FRAGMENT halves[] = {{0x80000000, &byte}, {0x80000000, &byte}};
  EXPECT_EQ(NetBufferFromFragments(halves, 0, 0).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Over("a|b", UINT32_MAX, 2).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(NetBufferAlloc(size_t{1} << 32).Status(), EFI_BAD_BUFFER_SIZE);

  const Packet packet = *Over("ab|c");
  EXPECT_EQ(NetBufferDuplicate(packet, UINT32_MAX).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(*NetBufferRead<UINT16>(packet, 1), 'b' | 'c' << 8);
  EXPECT_EQ(NetBufferRead<UINT16>(packet, 2).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_TRUE(NetBufferBytePointer(packet, 3).empty());
  NET_BUFFER_FRAGMENT table[1];
  EXPECT_EQ(NetBufferToFragments(packet, table).Status(), EFI_BUFFER_TOO_SMALL);

  NET_BUFFER_QUEUE queue;
  EXPECT_TRUE(NetBufferQueueAppend(queue, *NetBufferFromFragments({halves, 1}, 0, 0)));
  EXPECT_EQ(NetBufferQueueAppend(queue, *NetBufferFromFragments({halves, 1}, 0, 0)).Status(), EFI_BAD_BUFFER_SIZE);
}

TEST(Packet, EndsALoanOnceAfterItsLastUser) {
  int ended = 0;
  Packet packet = *Over("abc|def", 0, 0, &ended);
  packet->ProtocolDataAs<int>() = 7;
  packet->Ip = &ended;
  EXPECT_FALSE(packet->IsShared());
  const Packet duplicate = *NetBufferDuplicate(packet);
  std::vector<Packet> users = {*NetBufferClone(packet), *NetBufferFragment(packet, 1, 4, 20), packet};
  users.push_back(*NetBufferFragment(users[1], 0, 2));
  EXPECT_TRUE(packet->IsShared());
  EXPECT_EQ(users[0]->Ip, &ended);

  NetBufferBytePointer(packet, 1)[0] = '!';
  packet.Reset();
  for (Packet& user : users) {
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(user->ProtocolDataAs<int>(), 7);
    EXPECT_TRUE(Copied(user).contains('!'));
    user.Reset();
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Runs(duplicate), "abcdef");
  EXPECT_EQ(duplicate->ProtocolDataAs<int>(), 7);
}

TEST(Packet, PassesALoanToItsReplacement) {
  int ended = 0;
  Packet plain = *Over("abc", 60, 0, &ended);
  const NET_BUFFER_FRAGMENT same_memory[] = {{2, NetBufferBytePointer(plain, 1).data()}};
  Packet replacement = *NetBufferFromFragments(same_memory, 60, 0);
  NetBufferReleaseIpSec(std::move(plain), replacement);
  EXPECT_EQ(Runs(replacement), "bc");
  EXPECT_EQ(ended, 0);
  replacement.Reset();
  EXPECT_EQ(ended, 1);
}

TEST(Packet, LeavesNothingBehindWhenMemoryRunsOut) {
  const auto build = []() -> Result<void> {
    const Packet whole = TRY(Over("a|bcdef", 4, 3));
    PacketList list;
    list.Append(TRY(NetBufferFragment(whole, 1, 4, 20)));
    list.Append(TRY(NetBufferClone(whole)));
    list.Append(TRY(NetBufferDuplicate(whole)));
    return NetBufferFromList(std::move(list)).Status();
  };
  const auto before = FirmwareUsage();
  for (size_t nth = 1;; ++nth) {
    const FailingAllocation failing(nth);
    const EFI_STATUS status = build().Status();
    ASSERT_EQ(FirmwareUsage(), before) << nth;
    ASSERT_EQ(status, failing.HasFailed() ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS) << nth;
    if (!failing.HasFailed()) break;
  }
}

TEST(Packet, BehavesLikeAFlatStringHoweverItIsScattered) {
  std::mt19937 random(1);
  const auto below = [&random](size_t limit) { return random() % limit; };
  for (int round = 0; round < 300; ++round) {
    std::string pieces;
    for (size_t i = below(60); i > 0; --i) pieces += below(4) == 0 ? '|' : static_cast<char>(0x80 + below(0x80));
    Packet packet = *Over(pieces, below(2) * 4, below(12));
    std::string model = pieces;
    std::erase(model, '|');

    for (int step = 0; step < 12; ++step) {
      const size_t offset = below(model.size() + 1);
      const size_t length = below(8);
      const size_t trimmed = std::min(length, model.size());
      switch (below(6)) {
        case 0:
          ASSERT_EQ(NetBufferTrim(packet, length, kHead), trimmed);
          model.erase(0, trimmed);
          break;
        case 1:
          ASSERT_EQ(NetBufferTrim(packet, length, kTail), trimmed);
          model.resize(model.size() - trimmed);
          break;
        case 2: model.insert(0, Add(packet, "<(", kHead) ? "<(" : ""); break;
        case 3: model += Add(packet, ")>", kTail) ? ")>" : ""; break;
        case 4: packet = below(2) == 0 ? *NetBufferClone(packet) : *NetBufferDuplicate(packet, length); break;
        default:
          if (offset == model.size()) break;
          model = model.substr(offset, 1 + below(40));
          packet = *NetBufferFragment(packet, offset, model.size(), length);
      }
      ASSERT_EQ(packet->TotalSize, model.size());
      ASSERT_EQ(Copied(packet), model);
      ASSERT_EQ(Copied(packet, offset, length), model.substr(std::min(offset, model.size()), length));
      ASSERT_EQ(NetBufferChecksum(packet), NetChecksumBlock(BytesOf(model)));
    }
  }
}

TEST(Checksum, MatchesKnownSums) {
  const std::pair<const char*, UINT16> kCases[] = {
      {"", 0},
      {"010203", 0x0204},
      {"FFFF 0100", 0x0001},
      {"FFFFFFFF FFFFFFFF FF", 0x00FF},
      {"0001 F203 F4F5 F6F7", 0xF2DD},  // The example of RFC 1071.
      {"4500 0073 0000 4000 4011 B861 C0A8 0001 C0A8 00C7", 0xFFFF},
  };
  for (const auto& [hex, sum] : kCases) EXPECT_EQ(NetChecksumBlock(FromHex(hex)), sum) << hex;
  EXPECT_EQ(NetChecksumBlock(std::vector<UINT8>(1 << 20, 0xFF)), 0xFFFF);
}

TEST(PacketList, BecomesOnePacketThatKeepsItsMembers) {
  int ended = 0;
  PacketList list;
  list.Append(*Over("f|g", 0, 0, &ended));
  list.InsertBefore(list.First(), *Over("abc", 20, 0, &ended));
  list.InsertBefore(list.Last(), *Over("??", 0, 0, &ended));
  list.InsertBefore(list.Last(), *Over("de", 0, 0, &ended));
  EXPECT_EQ(Runs(list.Take(*list.After(*list.First()))), "??");

  Packet whole = *NetBufferFromList(std::move(list), 0, 4);
  EXPECT_EQ(Runs(whole), "abcd|e|f|g");
  EXPECT_EQ(ended, 1);
  whole.Reset();
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(Runs(*NetBufferFromList({})), "");
}

TEST(PacketQueue, ReadsAcrossItsPackets) {
  int ended = 0;
  NET_BUFFER_QUEUE queue;
  for (const char* pieces : {"ab|c", "", "de", "f"})
    ASSERT_TRUE(NetBufferQueueAppend(queue, *Over(pieces, 0, 0, &ended)));
  const std::string all = "abcdef";
  EXPECT_EQ(queue.BufBytes, all.size());
  for (size_t offset = 0; offset <= all.size(); ++offset) {
    std::string text(4, '?');
    text.resize(NetBufferQueueCopyOut(queue, offset, MutableBytesOf(text)));
    EXPECT_EQ(text, all.substr(offset, 4));
  }
  NetBufferQueueFlush(queue);
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(queue.BufBytes + queue.BufNum, 0U);
}

}  // namespace
