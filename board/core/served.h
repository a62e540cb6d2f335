// A protocol whose members are methods of an object:
//
//   Served<EFI_BLOCK_IO_PROTOCOL, Disk> block_io_{{.Reset = Member<&Disk::Reset>::Call, ...}, this};
//
// A method takes the member's parameters after the first. For a status it may return Result<void>, and so use TRY.
#pragma once

#include <type_traits>

#include "lib/base/result.h"

namespace board {

template <typename Protocol, typename Owner>
struct Served : Protocol {
  Owner* owner;

  Protocol* get() { return this; }
};

template <auto Method>
struct Member;

template <typename Answer, typename Owner, typename... Parameters, Answer (Owner::*Method)(Parameters...)>
struct Member<Method> {
  template <typename Protocol>
  static EFI_STATUS EFIAPI Call(Protocol* self, Parameters... parameters) {
    const Answer answer = (static_cast<Served<Protocol, Owner>*>(self)->owner->*Method)(parameters...);
    if constexpr (std::is_same_v<Answer, EFI_STATUS>) {
      return answer;
    } else {
      return answer.Status();
    }
  }
};

}  // namespace board
