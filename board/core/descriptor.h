// The host's file descriptors: an owner, and transfers that don't stop half way.
#pragma once

#include <sys/types.h>

#include <span>
#include <string_view>
#include <utility>

#include "lib/base/result.h"

namespace board {

class Descriptor {
 public:
  // Takes the result of open() and its like, also a failed one.
  explicit Descriptor(int number = -1) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor();

  explicit operator bool() const { return number_ >= 0; }
  int get() const { return number_; }

 private:
  int number_;
};

// The status that tells an image most about the failure in errno.
EFI_STATUS StatusOfErrno();

// For the result of a system call that answers -1 on failure.
Result<void> CheckHost(int result);

// Fills `buffer`, unless the file ends first, and tells how much it read.
Result<size_t> ReadFully(int descriptor, off_t offset, std::span<UINT8> buffer);
Result<void> WriteFully(int descriptor, off_t offset, std::span<const UINT8> bytes);

// For output that nobody can be told has failed. Safe in a signal handler.
void WriteAll(int descriptor, std::string_view text);

}  // namespace board
