/*
 * Calls the random-number protocol as an image would, through the pointer that LocateProtocol
 * finds. Source restarts the firmware and adds the device, so each test begins with a newly
 * started machine. One test covers the size negotiation and the refusals, the other the bytes
 * themselves.
 */
#include "board/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "board/core/machine.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"
#include "uefi/rng.h"

namespace board {
namespace {

EFI_RNG_PROTOCOL& Source() {
  RestartFirmware();
  AddDevice<RandomNumbers>();
  void* found = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&EFI_RNG_PROTOCOL_GUID, nullptr, &found), EFI_SUCCESS);
  return *static_cast<EFI_RNG_PROTOCOL*>(found);
}

TEST(RandomNumbers, ListsTheRawAlgorithmAndRefusesOthers) {
  EFI_RNG_PROTOCOL& source = Source();
  UINTN size = 0;
  EXPECT_EQ(source.GetInfo(&source, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  ASSERT_EQ(size, sizeof(EFI_RNG_ALGORITHM));
  EFI_RNG_ALGORITHM algorithm{};
  // `size` still holds what the refused call wrote, room for one GUID, so this call succeeds.
  ASSERT_EQ(source.GetInfo(&source, &size, &algorithm), EFI_SUCCESS);
  EXPECT_EQ(algorithm, EFI_RNG_ALGORITHM_RAW);

  UINT8 byte = 0;
  const EFI_RNG_ALGORITHM unknown = "0badc0de-0000-4000-8000-000000000001"_guid;
  // The length and the buffer are valid here, so only the algorithm can cause the refusal.
  EXPECT_EQ(source.GetRNG(&source, &unknown, 1, &byte), EFI_UNSUPPORTED);
  EXPECT_EQ(source.GetRNG(&source, nullptr, 0, &byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(source.GetRNG(&source, nullptr, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST(RandomNumbers, FillsEachRequestAnew) {
  EFI_RNG_PROTOCOL& source = Source();
  std::array<UINT8, 4096> first{}, second{};
  ASSERT_EQ(source.GetRNG(&source, nullptr, first.size(), first.data()), EFI_SUCCESS);
  ASSERT_EQ(source.GetRNG(&source, &EFI_RNG_ALGORITHM_RAW, second.size(), second.data()), EFI_SUCCESS);
  // Two independent fills of 4096 bytes agree with a chance of 1 in 2^32768.
  EXPECT_NE(first, second);
  // About one byte in 256 is zero by chance; a buffer left unfilled would be all zeros.
  EXPECT_GT(std::ranges::count_if(first, [](UINT8 byte) { return byte != 0; }), 3900);
}

}  // namespace
}  // namespace board
