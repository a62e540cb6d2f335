// Any bytes as a device tree: the check must not halt, and neither must the printer on whatever has a sound header.

#include <vector>

#include "lib/base/scope.h"
#include "lib/base/tables.h"
#include "treeplant/tree.h"
#include "uefi/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL silent = {.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const CHAR16*)
                                                                       EFIAPI -> EFI_STATUS { return EFI_SUCCESS; }};
  const ScopedValue console(gST->ConOut, &silent);
  const std::vector<uint8_t> file(data, data + size);

  constexpr size_t kHeaderSize = 40;
  const bool is_sound = treeplant::FdtCheckTree(file).Ok();
  if (size < kHeaderSize) return 0;
  const Result<ByteSpan> tree = treeplant::FdtBytesOf(file.data());
  if (tree && tree->size() <= size && treeplant::FdtPrintTree(*tree).Ok() != is_sound) __builtin_trap();
  return 0;
}
