/*
 * Offers EFI_RNG_PROTOCOL to images and answers it with bytes from the host's getrandom. PowerOn
 * installs one static protocol object on a new handle; its two functions ignore the self pointer
 * and keep no state between calls. Both work from kAlgorithms, so what GetInfo lists and what
 * GetRNG accepts stay the same.
 */
#include "board/core/random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "uefi/rng.h"

namespace board {
namespace {

constexpr EFI_RNG_ALGORITHM kAlgorithms[] = {EFI_RNG_ALGORITHM_RAW};

EFI_STATUS EFIAPI GetInfo(EFI_RNG_PROTOCOL* /*self*/, UINTN* list_size, EFI_RNG_ALGORITHM* list) {
  if (list_size == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN needed = sizeof(kAlgorithms);
  const UINTN offered = std::exchange(*list_size, needed);
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  std::ranges::copy(kAlgorithms, list);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetRNG(EFI_RNG_PROTOCOL* /*self*/, const EFI_RNG_ALGORITHM* algorithm, UINTN length, UINT8* value) {
  if (value == nullptr || length == 0) return EFI_INVALID_PARAMETER;
  if (algorithm != nullptr && std::ranges::find(kAlgorithms, *algorithm) == std::end(kAlgorithms))
    return EFI_UNSUPPORTED;
  MutableByteSpan rest(value, length);
  while (!rest.empty()) {
    const ssize_t count = getrandom(rest.data(), rest.size(), 0);
    if (count < 0 && errno != EINTR) return EFI_DEVICE_ERROR;
    // getrandom may deliver fewer bytes than asked, so the loop moves on by what came. After an
    // interrupted call `count` is -1, which max turns into 0, and the same span is tried again.
    rest = rest.subspan(static_cast<size_t>(std::max<ssize_t>(count, 0)));
  }
  return EFI_SUCCESS;
}

constinit EFI_RNG_PROTOCOL gProtocol{GetInfo, GetRNG};

}  // namespace

void RandomNumbers::PowerOn() {
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_RNG_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
}

}  // namespace board
