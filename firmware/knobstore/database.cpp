#include "knobstore/database.h"

#include "knobstore/format.h"
#include "lib/base/integer.h"
#include "lib/base/memory.h"

namespace knobstore {
namespace {

constexpr Error kDamaged(EFI_VOLUME_CORRUPTED);

Result<EFI_PCD_TYPE> PcdTokenType(LocalTokenNumber entry) {
  switch (entry.DatumSize()) {
    case 0: return EFI_PCD_TYPE_PTR;
    case sizeof(UINT8): return entry.Has(LocalTokenNumber::kBoolean) ? EFI_PCD_TYPE_BOOL : EFI_PCD_TYPE_8;
    case sizeof(UINT16): return EFI_PCD_TYPE_16;
    case sizeof(UINT32): return EFI_PCD_TYPE_32;
    case sizeof(UINT64): return EFI_PCD_TYPE_64;
    default: return kDamaged;
  }
}

// How far apart the entries of a token's SKUs are.
size_t SkuStride(LocalTokenNumber entry, size_t room) {
  if (entry.Has(LocalTokenNumber::kVariable)) return sizeof(PCD_HII_VARIABLE_HEAD);
  if (entry.Has(LocalTokenNumber::kVpd)) return sizeof(PCD_VPD_HEAD);
  return entry.Has(LocalTokenNumber::kString) ? sizeof(UINT32) : room;
}

Result<ByteSpan> SkuIdsAt(ByteSpan memory, size_t offset) {
  return Slice(memory, offset + 1, TRY(ReadAt<UINT8>(memory, offset)));
}

// Reads one phase's database.
class PhaseReader {
 public:
  PhaseReader(MutableByteSpan memory, const PCD_DB_HEADER& header)
      : memory_(memory), header_(header), next_size_(header.SizeTableOffset) {}

  Result<void> AddTo(Database& database) {
    if (header_.ExTokenCount > header_.TokenCount) return kDamaged;
    for (size_t i = 0; i < header_.TokenCount; ++i) TRY(database.tokens.Append(TRY(ReadToken(i))));
    for (size_t i = 0; i < header_.ExTokenCount; ++i) {
      const auto entry = TRY(Element<PCD_EX_MAP_ENTRY>(header_.ExMapOffset, i));
      if (entry.TokenNumber == 0 || entry.TokenNumber > database.tokens.size()) return kDamaged;
      TRY(database.space_entries.Append({TRY(Guid(entry.GuidIndex)), entry.ExTokenNumber, entry.TokenNumber}));
    }
    return {};
  }

 private:
  template <typename T>
  Result<T> Element(size_t table, size_t index) const {
    return ReadAt<T>(memory_, table + index * sizeof(T));
  }

  Result<MutableByteSpan> Room(size_t offset, size_t size) const {
    TRY(Slice(memory_, offset, size));
    return memory_.subspan(offset, size);
  }

  Result<const EFI_GUID*> Guid(size_t index) const {
    const UINT8* guid = TRY(Room(header_.GuidTableOffset + index * sizeof(EFI_GUID), sizeof(EFI_GUID))).data();
    if (index >= header_.GuidCount || reinterpret_cast<uintptr_t>(guid) % alignof(EFI_GUID) != 0) return kDamaged;
    return reinterpret_cast<const EFI_GUID*>(guid);
  }

  Result<ByteReader> StringAt(size_t offset) const {
    ByteReader reader(memory_);
    TRY(reader.Seek(header_.StringTableOffset + offset));
    return reader;
  }

  // The size table has no index: its entries go to the buffers in turn.
  Result<UINT8*> TakeSizeEntry() {
    const size_t offset = std::exchange(next_size_, next_size_ + sizeof(UINT16));
    return TRY(Room(offset, sizeof(UINT16))).data();
  }

  Result<std::optional<TokenNames>> ReadNames(size_t index) const {
    if (header_.NameTableOffset == 0) return std::nullopt;
    const auto entry = TRY(Element<NameTableEntry>(header_.NameTableOffset, index));
    return TokenNames{TRY(TRY(StringAt(entry.SpaceNameOffset)).ReadAscii()),
                      TRY(TRY(StringAt(entry.NameOffset)).ReadAscii())};
  }

  Result<Token> ReadToken(size_t index) {
    const auto entry = TRY(Element<LocalTokenNumber>(header_.TokenTableOffset, index));
    const bool is_reached_by_guid = index + header_.ExTokenCount >= header_.TokenCount;
    Token token{TRY(PcdTokenType(entry)), is_reached_by_guid, TRY(ReadNames(index)), {}};
    const bool is_buffer = token.type == EFI_PCD_TYPE_PTR;
    token.slots = TRY(ReadSlots(entry, is_buffer ? UnalignedRead16(TRY(TakeSizeEntry())) : entry.DatumSize()));
    if (!is_buffer) return token;

    // Vital product data has one current size, whatever its SKUs, and that is never used.
    if (entry.Has(LocalTokenNumber::kVpd)) {
      TRY(TakeSizeEntry());
    } else {
      for (Slot& slot : token.slots) slot.size_entry = TRY(TakeSizeEntry());
    }
    return token;
  }

  Result<Vector<Slot>> ReadSlots(LocalTokenNumber entry, size_t room) const {
    Vector<Slot> slots;
    if (!entry.Has(LocalTokenNumber::kSkuEnabled)) {
      TRY(slots.Append(TRY(ReadSlot(entry, entry.Offset(), room))));
      return slots;
    }
    const auto head = TRY(ReadAt<PCD_SKU_HEAD>(memory_, entry.Offset()));
    for (const UINT8 sku : TRY(SkuIdsAt(memory_, head.SkuListOffset))) {
      TRY(slots.Append(TRY(ReadSlot(entry, head.DataStart + slots.size() * SkuStride(entry, room), room))));
      slots.back().sku = sku;
    }
    return slots;
  }

  Result<Slot> ReadSlot(LocalTokenNumber entry, size_t offset, size_t room) const {
    if (entry.Has(LocalTokenNumber::kVpd)) {
      if (entry.Has(LocalTokenNumber::kString | LocalTokenNumber::kVariable)) return kDamaged;
      const UINT32 address = kVpdBaseAddress + TRY(ReadAt<PCD_VPD_HEAD>(memory_, offset)).Offset;
      return Slot{.room = {reinterpret_cast<UINT8*>(uintptr_t{address}), room}, .is_vital_product_data = true};
    }
    Slot slot;
    if (entry.Has(LocalTokenNumber::kVariable)) {
      const auto head = TRY(ReadAt<PCD_HII_VARIABLE_HEAD>(memory_, offset));
      slot.variable = TRY(ReadBacking(head));
      offset = head.DefaultOffset;
    }
    if (entry.Has(LocalTokenNumber::kString)) {
      offset = size_t{header_.StringTableOffset} + TRY(ReadAt<UINT32>(memory_, offset));
    }
    slot.room = TRY(Room(offset, room));
    return slot;
  }

  Result<Backing> ReadBacking(const PCD_HII_VARIABLE_HEAD& head) const {
    const EFI_GUID* vendor = TRY(Guid(head.VendorGuidIndex));
    String name = TRY(TRY(StringAt(head.VarNameOffset)).ReadString());
    const bool wants_lock = (head.Property & PCD_HII_VARIABLE_HEAD::kLock) != 0;
    return Backing{std::move(name), vendor, head.ValueOffset, head.Attributes, wants_lock};
  }

  MutableByteSpan memory_;
  PCD_DB_HEADER header_;
  size_t next_size_;
};

Result<Bytes> Unpack(ByteSpan section, const PCD_DB_HEADER& header) {
  if (header.Signature != DXE_PCD_DATABASE_SIGNATURE_GUID || header.BuildVersion != kDatabaseVersion) return kDamaged;
  if (header.Length < sizeof header || header.UninitDataSize > LocalTokenNumber::kOffsetMask) return kDamaged;
  const ByteSpan stored = TRY(Slice(section, 0, header.Length));
  Bytes memory = TRY(Bytes::WithSize(stored.size() + header.UninitDataSize));
  MemCopy(memory.data(), stored.data(), stored.size());
  return memory;
}

Result<Database> ReadPhases(ByteSpan dxe_section, MutableByteSpan pei_memory) {
  const auto dxe = TRY(ReadAt<PCD_DB_HEADER>(dxe_section));
  Database database;
  database.dxe_memory = TRY(Unpack(dxe_section, dxe));
  database.valid_skus = TRY(SkuIdsAt(database.dxe_memory, dxe.SkuIdTableOffset));
  database.sku = dxe.SystemSkuId;
  if (!pei_memory.empty()) {
    const auto pei = TRY(ReadAt<PCD_DB_HEADER>(pei_memory));
    database.sku = pei.SystemSkuId;
    TRY(PhaseReader(pei_memory, pei).AddTo(database));
  }
  TRY(PhaseReader(database.dxe_memory, dxe).AddTo(database));
  return database;
}

}  // namespace

size_t Slot::Size() const {
  const size_t size = size_entry != nullptr ? UnalignedRead16(size_entry) : room.size();
  return size < room.size() ? size : room.size();
}

void Slot::SetSize(size_t size) const {
  if (size_entry != nullptr) UnalignedWrite16(size_entry, static_cast<UINT16>(size));
}

const Slot* Token::SlotFor(UINT8 sku) const {
  const Slot* own = slots.FindIf([sku](const Slot& slot) { return slot.sku == sku; });
  return own != nullptr || sku == 0 ? own : SlotFor(0);
}

Result<Database> PcdDatabaseBuild(ByteSpan dxe_section, MutableByteSpan pei_memory) {
  Result<Database> database = ReadPhases(dxe_section, pei_memory);
  if (database.Status() == EFI_BAD_BUFFER_SIZE) return kDamaged;
  return database;
}

}  // namespace knobstore
