// Scripts, applications and nested shells all run on the firmware's one stack, of which no more than 128 KiB is
// promised. So there is one limit to how deep they nest, whichever shell starts them.
#pragma once

#include "lib/base/result.h"
#include "uefi/base.h"

namespace shell {

// What each takes of the stack, in units of about 1.4 KiB.
enum class NestingCost : UINTN { kScript = 1, kImage = 3 };

// A shell leaves this on each image that it starts, for any shell that comes to run inside it.
struct NestingProtocol {
  static constexpr EFI_GUID kGuid = "45270df5-0505-480e-8793-da40e2fcdf0c"_guid;
  UINTN depth;
};

// At a shell's start: goes on from the depth that the running shells have reached.
Result<void> InheritNestingDepth();

class NestingLevel {
 public:
  // EFI_OUT_OF_RESOURCES beyond the limit.
  static Result<NestingLevel> Enter(NestingCost cost);

  NestingLevel(NestingLevel&& other) noexcept : cost_(std::exchange(other.cost_, 0)) {}
  ~NestingLevel();

  static NestingProtocol Reached();

 private:
  explicit NestingLevel(UINTN cost) : cost_(cost) {}

  UINTN cost_;
};

}  // namespace shell
