#include "knobstore/catalog.h"

namespace knobstore {
namespace {

const SpaceEntry* FirstInSpace(const Database& database, const EFI_GUID& space) {
  return database.space_entries.FindIf([&space](const SpaceEntry& entry) { return *entry.space == space; });
}

const SpaceEntry* PcdExTokenLookup(const Database& database, const EFI_GUID& space, UINTN ex_number) {
  return database.space_entries.FindIf(
      [&](const SpaceEntry& entry) { return entry.ex_number == ex_number && *entry.space == space; });
}

std::span<const SpaceEntry> EntriesFrom(const Database& database, const SpaceEntry* first) {
  return {first, database.space_entries.end()};
}

bool IsInDefaultSpace(const Database& database, UINTN number) {
  const Result<const Token*> token = FindToken(database, {nullptr, number});
  return token && !(*token)->is_reached_by_guid;
}

Result<UINTN> NextInDefaultSpace(const Database& database, UINTN number) {
  if (number != 0 && !IsInDefaultSpace(database, number)) return Error(EFI_NOT_FOUND);
  while (++number <= database.tokens.size()) {
    if (IsInDefaultSpace(database, number)) return number;
  }
  return 0;
}

Result<UINTN> PcdExNextToken(const Database& database, const EFI_GUID& space, UINTN ex_number) {
  const SpaceEntry* at = ex_number == 0 ? FirstInSpace(database, space) : PcdExTokenLookup(database, space, ex_number);
  if (at == nullptr) return Error(EFI_NOT_FOUND);
  for (const SpaceEntry& entry : EntriesFrom(database, ex_number == 0 ? at : at + 1)) {
    // A number that is 0, or came before, would lead the walk in a circle.
    if (entry.ex_number != 0 && PcdExTokenLookup(database, space, entry.ex_number) == &entry) return entry.ex_number;
  }
  return 0;
}

Result<CHAR8*> PcdTokenName(const Token& token, bool space_only) {
  if (!token.names) return nullptr;
  const auto [space, name] = *token.names;
  return TRY(space_only ? AsciiString::Copy(space) : AsciiString::Join({space, ".", name})).Release();
}

Result<EFI_PCD_INFO> SpaceInfo(const Database& database, const EFI_GUID* space) {
  EFI_PCD_INFO info{};
  if (space == nullptr) return info;
  const SpaceEntry* first = FirstInSpace(database, *space);
  if (first == nullptr) return Error(EFI_NOT_FOUND);
  info.PcdName = TRY(PcdTokenName(database.tokens[first->token_number - 1], true));
  return info;
}

}  // namespace

Result<const Token*> FindToken(const Database& database, TokenId id) {
  if (id.space != nullptr) {
    const SpaceEntry* entry = PcdExTokenLookup(database, *id.space, id.number);
    id.number = entry != nullptr ? entry->token_number : 0;
  }
  if (id.number == 0 || id.number > database.tokens.size()) return Error(EFI_NOT_FOUND);
  return &database.tokens[id.number - 1];
}

Result<const Slot*> PcdResolveToken(const Database& database, TokenId id) {
  const Slot* slot = TRY(FindToken(database, id))->SlotFor(database.sku);
  if (slot == nullptr) return Error(EFI_NOT_FOUND);
  return slot;
}

Result<UINTN> NextToken(const Database& database, TokenId id) {
  return id.space != nullptr ? PcdExNextToken(database, *id.space, id.number) : NextInDefaultSpace(database, id.number);
}

Result<const EFI_GUID*> NextTokenSpace(const Database& database, const EFI_GUID* space) {
  if (database.space_entries.empty()) return Error(EFI_NOT_FOUND);
  if (space == nullptr) return database.space_entries.front().space;
  const SpaceEntry* at = FirstInSpace(database, *space);
  if (at == nullptr) return Error(EFI_NOT_FOUND);
  for (const SpaceEntry& entry : EntriesFrom(database, at + 1)) {
    if (FirstInSpace(database, *entry.space) == &entry) return entry.space;
  }
  return nullptr;
}

Result<EFI_PCD_INFO> PcdInfoWorker(const Database& database, TokenId id) {
  if (id.number == 0) return SpaceInfo(database, id.space);
  if (id.space == nullptr && !IsInDefaultSpace(database, id.number)) return Error(EFI_NOT_FOUND);
  const Token& token = *TRY(FindToken(database, id));
  const size_t size = TRY(PcdResolveToken(database, id))->Size();
  return EFI_PCD_INFO{token.type, size, TRY(PcdTokenName(token, false))};
}

}  // namespace knobstore
