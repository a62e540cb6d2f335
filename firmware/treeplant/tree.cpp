#include "treeplant/tree.h"

extern "C" {
#include <libfdt.h>
}

#include "lib/base/debug.h"
#include "lib/services/console.h"

namespace treeplant {
namespace {

constexpr size_t kIndentStep = 4;
constexpr size_t kDeepestNode = 64;
constexpr size_t kCellSize = sizeof(UINT32);
// Before this version, values of eight bytes or more are aligned to eight.
constexpr UINT32 kFirstCompactVersion = 16;

struct Token {
  UINT32 tag;
  size_t depth;
  AsciiView name = {};
  ByteSpan value = {};
};

// Reads the structure block token by token. No offset or length in the tree can lead it outside.
class StructureReader {
 public:
  explicit StructureReader(ByteSpan tree) : tree_(tree), next_(fdt_off_dt_struct(tree.data())) {}

  // A tag that is not known comes back as it is, and nothing can be read behind it.
  Result<Token> Next() {
    ByteReader reader(tree_);
    TRY(reader.Seek(next_));
    Token token = {.tag = TRY(FdtReadBe32(reader)), .depth = depth_};
    switch (token.tag) {
      case FDT_BEGIN_NODE:
        if (++depth_ > kDeepestNode) return Error(EFI_LOAD_ERROR);
        token.name = TRY(reader.ReadAscii());
        break;
      case FDT_END_NODE:
        if (depth_ == 0) return Error(EFI_LOAD_ERROR);
        token.depth = --depth_;
        break;
      case FDT_PROP: TRY(ReadProperty(reader, token)); break;
    }
    next_ = RoundUp(reader.Position(), kCellSize);
    return token;
  }

 private:
  static Result<UINT32> FdtReadBe32(ByteReader& reader) { return reader.ReadBigEndian<UINT32>(); }
  static size_t RoundUp(size_t offset, size_t boundary) { return (offset + boundary - 1) / boundary * boundary; }

  Result<void> ReadProperty(ByteReader& reader, Token& token) const {
    const UINT32 length = TRY(FdtReadBe32(reader));
    ByteReader strings(tree_);
    TRY(strings.Seek(size_t{fdt_off_dt_strings(tree_.data())} + TRY(FdtReadBe32(reader))));
    token.name = TRY(strings.ReadAscii());
    if (fdt_version(tree_.data()) < kFirstCompactVersion && length >= sizeof(UINT64)) {
      TRY(reader.Seek(RoundUp(reader.Position(), sizeof(UINT64))));
    }
    token.value = TRY(reader.ReadBytes(length));
    return {};
  }

  ByteSpan tree_;
  size_t next_;
  size_t depth_ = 0;
};

bool IsKnown(UINT32 tag) { return tag == FDT_BEGIN_NODE || tag == FDT_END_NODE || tag == FDT_PROP || tag == FDT_NOP; }

bool FdtValueIsString(ByteSpan value) {
  ByteReader reader(value);
  return reader.ReadAscii() && reader.AtEnd();
}

void FdtPrintValue(ByteSpan value) {
  if (value.empty()) return;
  if (FdtValueIsString(value)) {
    // In pieces, since one print is cut at a few hundred characters.
    ConsolePrint(u" = \"");
    for (AsciiView text = *ByteReader(value).ReadAscii(); !text.empty();) {
      const AsciiView piece = text.substr(0, PcdConsolePrintChars / 2);
      ConsolePrint(u"%a", piece);
      text.remove_prefix(piece.size());
    }
    ConsolePrint(u"\"");
    return;
  }
  const bool is_cells = value.size() % kCellSize == 0;
  ConsolePrint(is_cells ? u" = <" : u" = [");
  for (ByteReader reader(value); !reader.AtEnd();) {
    const UINT32 number = is_cells ? *reader.ReadBigEndian<UINT32>() : *reader.Read<UINT8>();
    ConsolePrint(is_cells ? u"0x%08x%a" : u"%02x%a", number, reader.AtEnd() ? "" : " ");
  }
  ConsolePrint(is_cells ? u">" : u"]");
}

void PrintReservations(ByteSpan tree) {
  const int count = fdt_num_mem_rsv(tree.data());
  for (int i = 0; i < count; ++i) {
    UINT64 address = 0;
    UINT64 size = 0;
    if (const int error = fdt_get_mem_rsv(tree.data(), i, &address, &size); error != 0) {
      DebugMessage(DBGLVL_ERROR, "Error (%d) : Cannot get memreserve section (%d)\n", error, i);
    } else {
      ConsolePrint(u"/memreserve/ \t0x%lx \t0x%lx;\n", address, size);
    }
  }
}

void PrintToken(const Token& token) {
  const size_t indent = token.depth * kIndentStep;
  switch (token.tag) {
    case FDT_BEGIN_NODE: ConsolePrint(u"%*s%a {\n", indent, u" ", token.name.empty() ? "/" : token.name); break;
    case FDT_END_NODE: ConsolePrint(u"%*s};\n", indent, u" "); break;
    case FDT_NOP: ConsolePrint(u"%*s// [NOP]\n", indent, u" "); break;
    case FDT_PROP:
      ConsolePrint(u"%*s%a", indent, u" ", token.name);
      FdtPrintValue(token.value);
      ConsolePrint(u";\n");
      break;
    default: ConsolePrint(u"%*s ** Unknown tag 0x%08x\n", indent, u" ", token.tag);
  }
}

Result<void> WalkStructure(ByteSpan tree, void (*visit)(const Token&)) {
  for (StructureReader reader(tree);;) {
    const Result<Token> token = reader.Next();
    if (!token) return EFI_LOAD_ERROR;
    if (token->tag == FDT_END) return token->depth == 0 ? EFI_SUCCESS : EFI_LOAD_ERROR;
    visit(*token);
    if (!IsKnown(token->tag)) return EFI_LOAD_ERROR;
  }
}

}  // namespace

Result<ByteSpan> FdtBytesOf(const void* table) {
  if (fdt_check_header(table) != 0) return Error(EFI_LOAD_ERROR);
  return BytesAt(table, fdt_totalsize(table));
}

Result<void> FdtCheckTree(ByteSpan file) {
  if (file.size() < sizeof(fdt_header)) return EFI_LOAD_ERROR;
  const ByteSpan tree = TRY(FdtBytesOf(file.data()));
  if (tree.size() > file.size()) return EFI_LOAD_ERROR;
  return WalkStructure(tree, [](const Token&) {});
}

Result<void> FdtPrintTree(ByteSpan tree) {
  PrintReservations(tree);
  return WalkStructure(tree, PrintToken);
}

}  // namespace treeplant
