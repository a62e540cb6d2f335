/*
 * Works out from the bytes of a MOV to memory what it would have written. DecodeStore reads
 * prefixes, opcode and operand in their encoded order and moves `next` along, so that its distance
 * from `code` is the instruction's length at the end. It neither computes the target address nor
 * changes the processor state.
 */
#include "board/core/store_decoder.h"

#include <algorithm>
#include <cstring>

namespace board {
namespace {

constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kAddressSizePrefix = 0x67;
constexpr uint8_t kRexMask = 0xF0;
constexpr uint8_t kRex = 0x40;
constexpr uint8_t kRexWide = 0x08;
constexpr uint8_t kRexHighRegister = 0x04;

// With this bit clear, each of the opcodes stores one byte.
constexpr uint8_t kFullWidth = 0x01;
constexpr uint8_t kMoveRegister = 0x89;
constexpr uint8_t kMoveAccumulator = 0xA3;  // To an absolute address.
constexpr uint8_t kMoveImmediate = 0xC7;

// In the order of their numbers in an instruction.
constexpr int kRegisters[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                              REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

// The length of a memory operand: the ModR/M byte, any SIB byte and any displacement.
size_t OperandLength(const uint8_t* operand) {
  // In 44 24 08 the mode is 1 and the low three bits are 4, so a SIB byte follows and the length
  // is 2 + 1 = 3. In mode 0, a base of 5 stands for a four-byte displacement.
  constexpr unsigned kSibFollows = 4;
  constexpr unsigned kNoBase = 5;
  const unsigned mode = operand[0] >> 6;
  const bool has_sib = (operand[0] & 7) == kSibFollows;
  const unsigned base = operand[has_sib ? 1 : 0] & 7;
  const size_t displacement = mode == 1 ? 1 : mode == 2 || base == kNoBase ? 4 : 0;
  return (has_sib ? 2 : 1) + displacement;
}

uint64_t SourceRegister(uint8_t mod_rm, uint8_t rex, size_t size, const mcontext_t& processor) {
  const unsigned number = (mod_rm >> 3 & 7) + ((rex & kRexHighRegister) != 0 ? 8 : 0);
  // With any REX prefix, even a bare 0x40, byte registers 4 to 7 are the low bytes of RSP, RBP,
  // RSI and RDI instead, so `rex` is compared as a whole.
  const bool second_byte = size == 1 && rex == 0 && number >= 4;  // AH, CH, DH and BH.
  const auto value = static_cast<uint64_t>(processor.gregs[kRegisters[second_byte ? number - 4 : number]]);
  return second_byte ? value >> 8 : value;
}

}  // namespace

std::optional<Store> DecodeStore(const uint8_t* code, const mcontext_t& processor) {
  const uint8_t* next = code;
  size_t size = sizeof(uint32_t);
  size_t address_size = sizeof(uint64_t);
  for (; *next == kOperandSizePrefix || *next == kAddressSizePrefix; ++next) {
    if (*next == kOperandSizePrefix) size = sizeof(uint16_t);
    if (*next == kAddressSizePrefix) address_size = sizeof(uint32_t);
  }
  const uint8_t rex = (*next & kRexMask) == kRex ? *next++ : 0;
  const uint8_t opcode = *next++;
  // REX.W overrides the 0x66 prefix and a byte opcode overrides both, so the order of these two
  // tests matters.
  if ((rex & kRexWide) != 0) size = sizeof(uint64_t);
  if ((opcode & kFullWidth) == 0) size = 1;

  uint64_t value = 0;
  switch (opcode | kFullWidth) {
    case kMoveRegister:
      value = SourceRegister(*next, rex, size, processor);
      next += OperandLength(next);
      break;
    case kMoveAccumulator:
      value = static_cast<uint64_t>(processor.gregs[REG_RAX]);
      next += address_size;
      break;
    case kMoveImmediate: {
      int32_t immediate = 0;
      const size_t immediate_size = std::min(size, sizeof(immediate));
      next += OperandLength(next);
      std::memcpy(&immediate, next, immediate_size);
      next += immediate_size;
      // An eight-byte store carries only four immediate bytes, which the processor sign-extends:
      // FF FF FF FF stores UINT64_MAX.
      value = static_cast<uint64_t>(int64_t{immediate});
      break;
    }
    default: return std::nullopt;
  }
  // The mask cuts the value to the store's width. 66 C7 00 34 12 gives value 0x1234, size 2 and
  // length 5.
  return Store{value & UINT64_MAX >> (64 - 8 * size), size, static_cast<size_t>(next - code)};
}

}  // namespace board
