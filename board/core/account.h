// Who holds what. Each loaded image has an account, and a service charges the one whose code called it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace board {

struct Usage {
  size_t pool_blocks = 0;
  size_t pool_bytes = 0;
  size_t pages = 0;
  size_t events = 0;

  bool operator==(const Usage&) const = default;
};

struct Account {
  std::string name;
  std::span<const uint8_t> code;  // Where the image lies; empty once it is unloaded.
  Usage held;
  size_t peak_pool_bytes = 0;
  size_t allocations = 0;  // Requests for pool or pages, granted or not.

  bool Contains(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(code.data()) < code.size();
  }
};

// An account outlives its image, since what the image left behind still names it.
Account& OpenAccount(std::string name, std::span<const uint8_t> code);
void CloseAccount(Account& account);
void ForgetAccounts();

// The account for all code outside the images: the board's own, and that of a test which has the board in its process.
Account& BoardAccount();

// The account that code at `address` belongs to.
Account& EFIAPI AccountAt(const void* address);

// The innermost return address on the stack that lies in an image, or null. Slow beside __builtin_return_address.
const void* CallingAddress();

// The board's function that the innermost image on the stack called, and where in that image the call returns to; both
// null when no image is on the stack.
struct ServiceCall {
  const void* service = nullptr;
  const void* return_address = nullptr;
};
ServiceCall InnermostServiceCall();

// "Shell+0x1a2b", or "the board".
std::string DescribeAddress(const void* address);

enum class FailureScope { kImages, kEveryone };

// Makes the `nth` request for pool or pages from now on fail, counting from 1. Zero calls the failure off.
void FailAllocation(size_t nth, FailureScope scope);
bool AllocationFailureIsPending();

// Counts a request for pool or pages. False if it is the one that must fail.
bool EFIAPI AdmitAllocation(Account& account);

}  // namespace board
