// Key#### variables: a sequence of keys that starts a boot option for as long as that option stays unchanged.
#pragma once

#include <array>

#include "lib/load_option/numbered_variable.h"
#include "uefi/console.h"
#include "uefi/load_option.h"

struct HotKey {
  static constexpr size_t kMostKeys = EFI_KEY_OPTION_INPUT_KEY_COUNT_MASK >> EFI_KEY_OPTION_INPUT_KEY_COUNT_SHIFT;

  // EFI_VOLUME_CORRUPTED if the bytes end before the keys that they count. More may follow.
  static Result<HotKey> Decode(ByteSpan stored);
  Result<Bytes> Encode() const;

  // As many as key_data counts, which may be none.
  std::span<EFI_INPUT_KEY> Keys() { return {keys.data(), key_data >> EFI_KEY_OPTION_INPUT_KEY_COUNT_SHIFT}; }
  std::span<const EFI_INPUT_KEY> Keys() const { return const_cast<HotKey*>(this)->Keys(); }

  UINT32 key_data = 0;
  UINT32 boot_option_crc = 0;
  UINT16 boot_option = 0;
  std::array<EFI_INPUT_KEY, kMostKeys> keys = {};
};

NumberedName KeyName(UINT16 number);
std::optional<UINT16> ParseKeyOptionName(TextView name, const EFI_GUID& vendor);

Result<Vector<UINT16>> KeyOptionNumbersAscending();
// EFI_NOT_FOUND if every number is taken.
Result<UINT16> NextFreeKeyNumber();

Result<HotKey> ReadHotKey(UINT16 number);
Result<void> WriteHotKey(UINT16 number, const HotKey& key);

// The CRC32 of the whole of a Boot#### variable.
Result<UINT32> BootOptionCrc(UINT16 number);
// Whether the key's option is still the one that the key was made for.
bool KeyOptionCrcMatches(const HotKey& key);
