// Decodes the x86-64 instructions that a volatile store compiles to: MOV of a register or an immediate to memory.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace board {

struct Store {
  uint64_t value;
  size_t size;
  size_t instruction_length;

  bool operator==(const Store&) const = default;
};

// Nothing if the instruction at `code` is of another kind.
std::optional<Store> DecodeStore(const uint8_t* code, const mcontext_t& processor);

}  // namespace board
