// Result<T>, what every call that can fail returns, and TRY, which passes a failure up:
//
//   Result<size_t> CountOptions() {
//     Bytes order = TRY(ReadVariable(u"BootOrder", EFI_GLOBAL_VARIABLE));
//     if (order.size() % 2 != 0) return Error(EFI_BAD_BUFFER_SIZE);
//     return order.size() / 2;
//   }
//
// A named status is never a value by accident: `return EFI_NOT_FOUND;` doesn't compile where the value is a number.
// Where a status is the value, as an image's exit status, StatusValue says so. TRY also takes the bare EFI_STATUS of a
// firmware call, and also works in an adapter that returns one. Ignore drops a failure that doesn't matter; CannotFail
// says that there can be none.
#pragma once

#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

#include "lib/base/assert.h"
#include "uefi/status.h"

// What a firmware call returns, or one of the statuses that the standard names.
template <typename Status>
concept AnyStatus = std::same_as<Status, EFI_STATUS> || std::same_as<Status, NamedStatus>;

// A status that is itself the value of a Result, not its failure.
constexpr EFI_STATUS StatusValue(EFI_STATUS status) { return status; }

// A failure. Any status but EFI_SUCCESS can be one, so a caller may treat a warning as a failure.
struct [[nodiscard]] Error {
  constexpr explicit Error(EFI_STATUS failure) : status(failure) {}

  template <std::same_as<EFI_STATUS> Status>
  constexpr operator Status() const {
    return status;
  }

  EFI_STATUS status;
};

// A value or a failure. A status held in an EFI_STATUS is a number too: always fail with Error(status).
template <typename T = void>
class [[nodiscard]] Result {
 public:
  constexpr Result(Error error) : status_(error.status) { ASSERT(status_ != EFI_SUCCESS); }

  template <typename From = T>
    requires(std::is_convertible_v<From, T> && !std::same_as<std::remove_cvref_t<From>, Error> &&
             !std::same_as<std::remove_cvref_t<From>, Result> && !std::same_as<std::remove_cvref_t<From>, NamedStatus>)
  constexpr Result(From&& value) : status_(EFI_SUCCESS), value_(static_cast<T>(std::forward<From>(value))) {}
  // A named status fails with Error(status), or is the value with StatusValue(status).
  template <std::same_as<NamedStatus> Status>
  Result(Status status) = delete;

  Result(Result&& other) noexcept : status_(other.status_) {
    if (Ok()) new (&value_) T(std::move(other.value_));
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      this->~Result();
      new (this) Result(std::move(other));
    }
    return *this;
  }
  constexpr ~Result() {
    if (Ok()) value_.~T();
  }

  constexpr bool Ok() const { return status_ == EFI_SUCCESS; }
  // Not for Result<bool>, where it would read as the value.
  constexpr explicit operator bool() const
    requires(!std::same_as<T, bool>)
  {
    return Ok();
  }
  constexpr EFI_STATUS Status() const { return status_; }

  constexpr T& operator*() & { return *Checked(); }
  constexpr const T& operator*() const& { return *const_cast<Result*>(this)->Checked(); }
  constexpr T operator*() && { return std::move(*Checked()); }
  constexpr T* operator->() { return Checked(); }
  constexpr const T* operator->() const { return const_cast<Result*>(this)->Checked(); }

  constexpr T ValueOr(T fallback) && { return Ok() ? std::move(value_) : std::move(fallback); }
  constexpr T ValueOr(T fallback) const& { return Ok() ? value_ : fallback; }

 private:
  constexpr T* Checked() {
    ASSERT(Ok());
    return &value_;
  }

  EFI_STATUS status_;
  union {
    T value_;
  };
};

template <>
class [[nodiscard]] Result<void> {
 public:
  constexpr Result() = default;
  constexpr Result(Error error) : status_(error.status) { ASSERT(status_ != EFI_SUCCESS); }
  // From the status of a firmware call; a warning counts as success.
  template <AnyStatus Status>
  constexpr Result(Status status) : status_(EFI_ERROR(status) ? status : EFI_SUCCESS) {}

  constexpr bool Ok() const { return status_ == EFI_SUCCESS; }
  constexpr explicit operator bool() const { return Ok(); }
  constexpr EFI_STATUS Status() const { return status_; }
  constexpr void operator*() const {}

 private:
  EFI_STATUS status_ = EFI_SUCCESS;
};

// Says that a failure is of no consequence here, or that nothing could be done about it.
template <typename T>
constexpr void Ignore(const Result<T>& /*result*/) {}

// Says that the call can't fail here, and asserts it: a failure would be our own mistake.
template <typename T>
constexpr void CannotFail(const Result<T>& result) {
  ASSERT(result.Ok());
}

namespace try_detail {
template <typename T>
constexpr Result<T>& AsResult(Result<T>& result) {
  return result;
}
template <AnyStatus Status>
constexpr Result<void> AsResult(Status status) {
  return status;
}
template <typename T>
constexpr T Take(Result<T>& result) {
  return *std::move(result);
}
constexpr void Take(EFI_STATUS /*status*/) {}
}  // namespace try_detail

// The value of a Result, or else a return from the enclosing function with its failure.
#define TRY(...)                                          \
  ({                                                      \
    auto&& tried = (__VA_ARGS__);                         \
    if (!try_detail::AsResult(tried).Ok()) [[unlikely]]   \
      return Error(try_detail::AsResult(tried).Status()); \
    try_detail::Take(tried);                              \
  })
