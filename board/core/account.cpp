/*
 * Finds the image that an address or a call stack belongs to, and counts allocation requests so
 * that a chosen one can fail. The deque keeps accounts until ForgetAccounts, while the list of
 * loaded ones holds those that AccountAt searches; an address in none of them falls to the board's
 * account. The stack walks pass each frame to a callback, which asks AccountAt and stops at the
 * first image.
 */
#include "board/core/account.h"

#include <unwind.h>

#include <deque>
#include <vector>

#include "board/core/hex.h"

namespace board {
namespace {

Account gBoardAccount;
// A deque, because growing at the end leaves its elements in place: callers hold references to
// them, and `gLoaded` holds pointers.
std::deque<Account> gAccounts;
std::vector<Account*> gLoaded;

size_t gAllocationsUntilFailure = 0;
FailureScope gFailureScope = FailureScope::kImages;

_Unwind_Reason_Code StopInImage(_Unwind_Context* frame, void* found) {
  const auto* address = reinterpret_cast<const void*>(_Unwind_GetIP(frame));
  if (&AccountAt(address) == &gBoardAccount) return _URC_NO_REASON;
  *static_cast<const void**>(found) = address;
  return _URC_END_OF_STACK;
}

// Each frame of the board's own until the image's is the service, or a function that the service called.
_Unwind_Reason_Code StopAtServiceCall(_Unwind_Context* frame, void* found) {
  auto& call = *static_cast<ServiceCall*>(found);
  const auto* address = reinterpret_cast<const void*>(_Unwind_GetIP(frame));
  if (&AccountAt(address) == &gBoardAccount) {
    // Overwritten at each frame of the board, so the last one before the image remains, which is
    // the function that the image called.
    call.service = reinterpret_cast<const void*>(_Unwind_GetRegionStart(frame));
    return _URC_NO_REASON;
  }
  call.return_address = address;
  return _URC_END_OF_STACK;
}

}  // namespace

Account& OpenAccount(std::string name, std::span<const uint8_t> code) {
  Account& account = gAccounts.emplace_back();
  account.name = std::move(name);
  account.code = code;
  gLoaded.push_back(&account);
  return account;
}

void CloseAccount(Account& account) {
  account.code = {};
  std::erase(gLoaded, &account);
}

// References from OpenAccount dangle after this. The one from BoardAccount stays good, since that
// object is merely reset.
void ForgetAccounts() {
  gLoaded.clear();
  gAccounts.clear();
  gBoardAccount = {};
}

Account& BoardAccount() { return gBoardAccount; }

Account& EFIAPI AccountAt(const void* address) {
  // The image that was loaded last is the likeliest to be running.
  for (auto account = gLoaded.rbegin(); account != gLoaded.rend(); ++account) {
    if ((*account)->Contains(address)) return **account;
  }
  return gBoardAccount;
}

const void* CallingAddress() {
  const void* found = nullptr;
  if (!gLoaded.empty()) _Unwind_Backtrace(StopInImage, &found);
  return found;
}

ServiceCall InnermostServiceCall() {
  ServiceCall call;
  if (!gLoaded.empty()) _Unwind_Backtrace(StopAtServiceCall, &call);
  // Without an image on the stack, the walk has still filled in `service`, so the half-filled
  // result is dropped.
  return call.return_address != nullptr ? call : ServiceCall{};
}

std::string DescribeAddress(const void* address) {
  const Account& account = AccountAt(address);
  if (&account == &gBoardAccount) return "the board";
  return account.name + "+" + Hex(static_cast<uint64_t>(static_cast<const uint8_t*>(address) - account.code.data()));
}

void FailAllocation(size_t nth, FailureScope scope) {
  gAllocationsUntilFailure = nth;
  gFailureScope = scope;
}

bool AllocationFailureIsPending() { return gAllocationsUntilFailure != 0; }

// With a count of 2, the first request leaves 1 and passes, the second leaves 0 and fails, and
// later ones pass again. The test for zero must come before the decrement, which would wrap.
bool EFIAPI AdmitAllocation(Account& account) {
  ++account.allocations;
  if (gAllocationsUntilFailure == 0) return true;
  if (gFailureScope == FailureScope::kImages && &account == &gBoardAccount) return true;
  return --gAllocationsUntilFailure != 0;
}

}  // namespace board
