// Finding tokens, walking them and describing them. What is not there is EFI_NOT_FOUND.
#pragma once

#include "knobstore/database.h"

namespace knobstore {

// A token as its caller names it: by its number in a token space, or, with no space, by its number among all tokens.
struct TokenId {
  const EFI_GUID* space;
  UINTN number;
};

Result<const Token*> FindToken(const Database& database, TokenId id);
// The token's value for the current SKU.
Result<const Slot*> PcdResolveToken(const Database& database, TokenId id);

// The number that follows in the same space, or 0 after the last; 0 starts the walk. With no space, the walk is over
// the tokens that no GUID reaches.
Result<UINTN> NextToken(const Database& database, TokenId id);
// The same for spaces, with null for 0.
Result<const EFI_GUID*> NextTokenSpace(const Database& database, const EFI_GUID* space);

// The number 0 describes the space itself. The name, if the database has names, is the caller's to free.
Result<EFI_PCD_INFO> PcdInfoWorker(const Database& database, TokenId id);

}  // namespace knobstore
