#include "board/core/account.h"

#include <unwind.h>

#include <deque>
#include <vector>

#include "board/core/hex.h"

namespace board {
namespace {

Account board_account;
std::deque<Account> accounts;
std::vector<Account*> loaded;

size_t allocations_until_failure = 0;
FailureScope failure_scope = FailureScope::kImages;

_Unwind_Reason_Code StopInImage(_Unwind_Context* frame, void* found) {
  const auto* address = reinterpret_cast<const void*>(_Unwind_GetIP(frame));
  if (&AccountAt(address) == &board_account) return _URC_NO_REASON;
  *static_cast<const void**>(found) = address;
  return _URC_END_OF_STACK;
}

// Each frame of the board's own until the image's is the service, or a function that the service called.
_Unwind_Reason_Code StopAtServiceCall(_Unwind_Context* frame, void* found) {
  auto& call = *static_cast<ServiceCall*>(found);
  const auto* address = reinterpret_cast<const void*>(_Unwind_GetIP(frame));
  if (&AccountAt(address) == &board_account) {
    call.service = reinterpret_cast<const void*>(_Unwind_GetRegionStart(frame));
    return _URC_NO_REASON;
  }
  call.return_address = address;
  return _URC_END_OF_STACK;
}

}  // namespace

Account& OpenAccount(std::string name, std::span<const uint8_t> code) {
  Account& account = accounts.emplace_back();
  account.name = std::move(name);
  account.code = code;
  loaded.push_back(&account);
  return account;
}

void CloseAccount(Account& account) {
  account.code = {};
  std::erase(loaded, &account);
}

void ForgetAccounts() {
  loaded.clear();
  accounts.clear();
  board_account = {};
}

Account& BoardAccount() { return board_account; }

Account& EFIAPI AccountAt(const void* address) {
  // The image that was loaded last is the likeliest to be running.
  for (auto account = loaded.rbegin(); account != loaded.rend(); ++account) {
    if ((*account)->Contains(address)) return **account;
  }
  return board_account;
}

const void* CallingAddress() {
  const void* found = nullptr;
  if (!loaded.empty()) _Unwind_Backtrace(StopInImage, &found);
  return found;
}

ServiceCall InnermostServiceCall() {
  ServiceCall call;
  if (!loaded.empty()) _Unwind_Backtrace(StopAtServiceCall, &call);
  return call.return_address != nullptr ? call : ServiceCall{};
}

std::string DescribeAddress(const void* address) {
  const Account& account = AccountAt(address);
  if (&account == &board_account) return "the board";
  return account.name + "+" + Hex(static_cast<uint64_t>(static_cast<const uint8_t*>(address) - account.code.data()));
}

void FailAllocation(size_t nth, FailureScope scope) {
  allocations_until_failure = nth;
  failure_scope = scope;
}

bool AllocationFailureIsPending() { return allocations_until_failure != 0; }

bool EFIAPI AdmitAllocation(Account& account) {
  ++account.allocations;
  if (allocations_until_failure == 0) return true;
  if (failure_scope == FailureScope::kImages && &account == &board_account) return true;
  return --allocations_until_failure != 0;
}

}  // namespace board
