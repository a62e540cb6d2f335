// The tokens of both boot phases. Every offset in their databases is checked once, here; afterwards only values and
// their current sizes are read and written in place, so no value can damage what leads to another.
#pragma once

#include <optional>

#include "lib/base/bytes.h"
#include "uefi/pcd.h"

namespace knobstore {

// The variable that holds a token's value.
struct Backing {
  String name;
  const EFI_GUID* vendor;
  size_t offset;
  UINT32 attributes;  // 0 keeps those that the variable has
  bool wants_lock;
};

// A token's value for one SKU.
struct Slot {
  size_t Size() const;
  void SetSize(size_t size) const;

  UINT8 sku = 0;
  // As large as the value may become. With a variable, it holds the default, or else what was last read.
  MutableByteSpan room = {};
  UINT8* size_entry = nullptr;  // null where the value always fills its room
  bool is_vital_product_data = false;
  std::optional<Backing> variable = {};
};

struct TokenNames {
  AsciiView space;
  AsciiView token;
};

struct Token {
  // SKU 0 stands in for one that is not listed; null if neither is.
  const Slot* SlotFor(UINT8 sku) const;

  EFI_PCD_TYPE type;
  bool is_reached_by_guid;
  std::optional<TokenNames> names;
  Vector<Slot> slots;
};

// A token's place in a token space.
struct SpaceEntry {
  const EFI_GUID* space;
  UINT32 ex_number;
  UINTN token_number;
};

struct Database {
  // The earlier phase's come first, and the first has the number 1.
  Vector<Token> tokens;
  Vector<SpaceEntry> space_entries;
  ByteSpan valid_skus;
  UINT8 sku = 0;
  Bytes dxe_memory;
};

// Copies this phase's database. The earlier phase's, which is empty if there is none, is used where it lies.
// EFI_VOLUME_CORRUPTED if either is damaged, or this phase's is of another kind or version.
Result<Database> PcdDatabaseBuild(ByteSpan dxe_section, MutableByteSpan pei_memory);

}  // namespace knobstore
