// Any bytes as an option ROM, as a variable dump, as compressed data and as data to compress.
#include <cstdlib>

#include "board/core/decompression.h"
#include "board/core/machine.h"
#include "shell/commands/debug/compression/compress.h"
#include "shell/commands/debug/option_rom.h"
#include "shell/commands/debug/variable_dump.h"

namespace {

using namespace shell::debug1;

void Require(bool condition) {
  if (!condition) std::abort();
}

void TryAsRom(ByteSpan rom) {
  OptionRomReader reader(rom);
  for (auto image = reader.Next(); image && *image; image = reader.Next()) {
    const ByteSpan driver = (*image)->driver;
    Require(driver.empty() || (driver.data() >= rom.data() && &driver.back() <= &rom.back()));
  }
}

void TryAsDump(ByteSpan file) {
  const auto variables = DecodeVariableDump(file);
  if (!variables) return;
  for (const VariableRecord& variable : *variables) {
    const auto again = DecodeVariableDump(*EncodeVariableRecord(variable));
    Require(again->front().name == TextView(variable.name) && BytesEqual(again->front().data, variable.data));
  }
}

void TryAsCompressed(ByteSpan file) {
  constexpr UINT32 kLargestOutput = 1 << 18;
  const auto data = CompressedData::Inspect(file);
  if (data && *ReadAt<UINT32>(file, sizeof(UINT32)) <= kLargestOutput) Ignore(data->Decompress());
}

// The first byte asks for repeats, so that a short input moves the window too.
void TryToCompress(ByteSpan piece) {
  Bytes source;
  for (size_t i = 0; !piece.empty() && i <= piece[0] % 32U; ++i)
    Require(source.AppendAll(piece.subspan(i % piece.size())).Ok());
  const Bytes compressed = *CompressBuffer(source);
  // Nothing is no compressed data to take back.
  if (source.empty()) return Require(!CompressedData::Inspect(compressed));
  Require(BytesEqual(*CompressedData::Inspect(compressed)->Decompress(), source));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto& decompression = board::AddDevice<board::Decompression>();
  for (const auto attempt : {TryAsRom, TryAsDump, TryAsCompressed, TryToCompress}) attempt({data, size});
  return 0;
}
