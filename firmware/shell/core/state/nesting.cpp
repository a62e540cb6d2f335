#include "shell/core/state/nesting.h"

#include "lib/services/protocol.h"

namespace shell {
namespace {

// Leaves a third of the stack to the boot manager and to the innermost command.
constexpr UINTN kMaxDepth = 64;

constinit UINTN gDepth = 0;

}  // namespace

Result<void> InheritNestingDepth() {
  gDepth = 0;
  for (const EFI_HANDLE image : TRY(HandlesWith(NestingProtocol::kGuid))) {
    const UINTN depth = TRY(HandleProtocol<NestingProtocol>(image))->depth;
    if (depth > gDepth) gDepth = depth;
  }
  return {};
}

Result<NestingLevel> NestingLevel::Enter(NestingCost cost) {
  const UINTN units = std::to_underlying(cost);
  if (gDepth + units > kMaxDepth) return Error(EFI_OUT_OF_RESOURCES);
  gDepth += units;
  return NestingLevel(units);
}

NestingLevel::~NestingLevel() { gDepth -= cost_; }

NestingProtocol NestingLevel::Reached() { return {gDepth}; }

}  // namespace shell
