// A protocol that one of our objects serves. Each member is a method of the object, or a function that takes it
// first, and one trampoline puts either into the table:
//
//   Served<EFI_BLOCK_IO_PROTOCOL, Disk> block_io_{{.Reset = Member<&Disk::Reset>::Call, ...}, this};
//   constexpr EFI_IP4_PROTOCOL kMembers = {.Configure = Member<Ip4ChildConfigure>::Call, ...};
//
// The method takes the member's parameters after the first. For a status it may return Result<void>, and so use TRY.
// The object may also be the protocol itself, as a record that derives from it. A null first parameter is refused
// with EFI_INVALID_PARAMETER. When the object has `Enter()`, what that returns
// lasts for the whole call: a raised task priority, or a reference that keeps the object alive; one that returns
// nothing checks the object, as a signed record's signature.
//
// A callback whose first parameter points to what it is about, as a key stroke, takes that as its object. One that
// takes no pointer at all, as a repair's progress report, is a function of the callback's own shape, which the
// trampoline gives the calling convention and a status: `Member<ReportProgress>::Call`.
//
// A protocol whose members take no pointer to it, as the shell's and the configuration database's, is served by
// functions of the members' own shape over the one object that the image keeps.
#pragma once

#include <tuple>
#include <type_traits>

#include "lib/base/result.h"

template <typename Protocol, typename Owner>
struct Served : Protocol {
  Owner* owner;

  Protocol* get() { return this; }
  static Owner& OwnerOf(const Protocol& protocol) { return *static_cast<const Served&>(protocol).owner; }
};

namespace served {

// The object behind a protocol: one that is the protocol itself, or the owner of a Served one.
// Members that take a const pointer to their protocol reach the same object.
template <typename Owner, typename Protocol>
Owner& OwnerOf(Protocol& protocol) {
  using Plain = std::remove_const_t<Protocol>;
  if constexpr (std::is_base_of_v<Plain, Owner>) {
    return static_cast<Owner&>(const_cast<Plain&>(protocol));
  } else {
    return Served<Plain, Owner>::OwnerOf(protocol);
  }
}

template <typename Call>
EFI_STATUS StatusOf(Call call) {
  if constexpr (AnyStatus<decltype(call())>) {
    return call();
  } else {
    return call().Status();
  }
}

template <typename Owner, typename Call>
EFI_STATUS Run(Owner& owner, Call call) {
  if constexpr (requires { owner.Enter(); }) {
    if constexpr (std::is_void_v<decltype(owner.Enter())>) {
      owner.Enter();
      return StatusOf(call);
    } else {
      const auto entered = owner.Enter();
      return StatusOf(call);
    }
  } else {
    return StatusOf(call);
  }
}

// The trampoline of a method, const or not.
template <auto Method, typename Owner, typename... Parameters>
struct MethodMember {
  template <typename Protocol>
  static EFI_STATUS EFIAPI Call(Protocol* self, Parameters... parameters) {
    if (self == nullptr) return EFI_INVALID_PARAMETER;
    Owner& owner = OwnerOf<Owner>(*self);
    return Run(owner, [&] { return (owner.*Method)(parameters...); });
  }
};

}  // namespace served

template <auto Method>
struct Member;

template <typename Answer, typename Owner, typename... Parameters, Answer (Owner::*Method)(Parameters...)>
struct Member<Method> : served::MethodMember<Method, Owner, Parameters...> {};

template <typename Answer, typename Owner, typename... Parameters, Answer (Owner::*Method)(Parameters...) const>
struct Member<Method> : served::MethodMember<Method, Owner, Parameters...> {};

template <typename Answer, typename Owner, typename... Parameters, Answer (*Function)(Owner&, Parameters...)>
struct Member<Function> {
  template <typename Protocol>
  static EFI_STATUS EFIAPI Call(Protocol* self, Parameters... parameters) {
    if (self == nullptr) return EFI_INVALID_PARAMETER;
    Owner& owner = served::OwnerOf<Owner>(*self);
    return served::Run(owner, [&] { return Function(owner, parameters...); });
  }
};

template <typename Answer, typename... Parameters, Answer (*Function)(Parameters...)>
  requires(sizeof...(Parameters) == 0 ||
           !std::is_lvalue_reference_v<std::tuple_element_t<0, std::tuple<Parameters...>>>)
struct Member<Function> {
  static EFI_STATUS EFIAPI Call(Parameters... parameters) {
    return served::StatusOf([&] { return Function(parameters...); });
  }
};
