// A borrowed callable, for visitors and predicates that a function calls but does not keep.
#pragma once

#include <type_traits>
#include <utility>

template <typename Signature>
class FunctionRef;

template <typename Return, typename... Parameters>
class FunctionRef<Return(Parameters...)> {
 public:
  template <typename Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
             std::is_invocable_r_v<Return, Callable&, Parameters...>)
  FunctionRef(Callable&& callable [[clang::lifetimebound]])
      : callable_(reinterpret_cast<const void*>(&callable)),
        call_([](const void* target, Parameters... parameters) -> Return {
          return (*reinterpret_cast<std::remove_reference_t<Callable>*>(const_cast<void*>(target)))(
              std::forward<Parameters>(parameters)...);
        }) {}

  Return operator()(Parameters... parameters) const {
    return call_(callable_, std::forward<Parameters>(parameters)...);
  }

 private:
  const void* callable_;
  Return (*call_)(const void*, Parameters...);
};
