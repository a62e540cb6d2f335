#include "shell/commands/debug/compression/compress.h"

#include "lib/services/protocol.h"
#include "shell/commands/debug/compression/dictionary.h"

namespace shell::debug1 {
namespace {

struct Header {
  UINT32 compressed_size;
  UINT32 original_size;
};

// A match is taken only if the next byte does not begin a longer one.
Result<void> CompressEncode(Dictionary& dictionary, BlockCoder& coder) {
  TRY(coder.HuffmanEncoderReset());
  while (!dictionary.AtEnd()) {
    const UINT8 literal = dictionary.CurrentByte();
    const Dictionary::Match match = dictionary.CurrentMatch();
    dictionary.DictAdvance();
    if (match.length < kShortestMatch || dictionary.CurrentMatch().length > match.length) {
      TRY(coder.CompressEmitSymbol(literal, 0));
      continue;
    }
    TRY(coder.CompressEmitSymbol(kMatchSymbolBase + match.length, match.position));
    dictionary.DictAdvance(match.length - 1);
  }
  return coder.HuffmanFinish();
}

}  // namespace

Result<Bytes> CompressBuffer(ByteSpan source) {
  if (source.size() > UINT32_MAX) return Error(EFI_BAD_BUFFER_SIZE);
  Bytes output = TRY(Bytes::WithSize(sizeof(Header)));
  const Owned<Dictionary> dictionary = TRY(Make<Dictionary>(source));
  const Owned<BlockCoder> coder = TRY(Make<BlockCoder>(output));
  TRY(CompressEncode(*dictionary, *coder));
  TRY(output.Append(0));  // the format ends with a zero byte, which its size counts
  if (output.size() > UINT32_MAX) return Error(EFI_BAD_BUFFER_SIZE);
  WriteAt(output, 0, Header{static_cast<UINT32>(output.size() - sizeof(Header)), static_cast<UINT32>(source.size())});
  return output;
}

Result<CompressedData> CompressedData::Inspect(ByteSpan source) {
  CompressedData data;
  data.protocol_ = FindProtocol<EFI_DECOMPRESS_PROTOCOL>();
  data.source_ = source;
  if (data.protocol_ == nullptr) return Error(EFI_UNSUPPORTED);
  if (source.size() > UINT32_MAX ||
      EFI_ERROR(data.protocol_->GetInfo(data.protocol_, source.data(), static_cast<UINT32>(source.size()), &data.size_,
                                        &data.scratch_size_))) {
    return Error(EFI_INVALID_PARAMETER);
  }
  // Data that decompress to nothing are not taken for compressed data.
  if (data.size_ == 0) return Error(EFI_INVALID_PARAMETER);
  return data;
}

Result<Bytes> CompressedData::Decompress() const {
  // The protocol fills all of the output, or fails.
  Bytes output = TRY(Bytes::ForOverwrite(size_));
  if (output.empty()) return output;
  Bytes scratch = TRY(Bytes::WithSize(scratch_size_));
  TRY(protocol_->Decompress(protocol_, source_.data(), static_cast<UINT32>(source_.size()), output.data(), size_,
                            scratch.data(), scratch_size_));
  return output;
}

}  // namespace shell::debug1
