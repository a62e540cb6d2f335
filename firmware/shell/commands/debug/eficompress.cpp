// eficompress and efidecompress: a file into the standard's compression format, and back.

#include "lib/shell/replace.h"
#include "shell/commands/debug/compression/compress.h"
#include "shell/commands/debug/input_file.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

struct Input {
  String name;
  Bytes contents;
};

// The file is closed again, since the output may replace it. An output that is a directory is refused before the input
// is opened.
Result<Input> ReadInput(Invocation& call) {
  String found = TRY(FindInput(call, call.Argument(0)));
  if (ShellLibIsDirectory(call.Argument(1))) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kDirectoryNotPermitted, call.Argument(1));
  }
  InputFile input = TRY(OpenFoundInput(call, std::move(found), call.Argument(0)));
  Result<Bytes> contents = input.file.ReadAll();
  if (contents.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  if (!contents) return call.Fail(SHELL_DEVICE_ERROR, msg::kReadFileError, call.Argument(0));
  return Input{std::move(input.name), std::move(*contents)};
}

Result<void> WriteOutput(Invocation& call, FileReplacement& output, ByteSpan contents) {
  if (output.Write(contents) && output.Commit()) return {};
  return call.Fail(SHELL_DEVICE_ERROR, msg::kWriteFileError, call.Argument(1));
}

Result<void> EfiCompressCommandMain(Invocation& call) {
  const Result<Bytes> compressed = CompressBuffer(TRY(ReadInput(call)).contents);
  if (!compressed) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kCannotCompress, compressed.Status());
  Result<FileReplacement> output = FileReplacement::Begin(call.Argument(1));
  if (!output) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, call.Argument(1));
  return WriteOutput(call, *output, *compressed);
}

Result<void> EfiDecompressCommandMain(Invocation& call) {
  const Input input = TRY(ReadInput(call));
  const Result<CompressedData> data = CompressedData::Inspect(input.contents);
  if (data.Status() == EFI_INVALID_PARAMETER) return call.FailPlain(SHELL_NOT_FOUND, msg::kNotCompressed, input.name);
  Result<FileReplacement> output = FileReplacement::Begin(call.Argument(1));
  if (!output) return call.FailPlain(SHELL_NOT_FOUND, msg::kCannotCreateFile, call.Argument(1), output.Status());
  const Result<Bytes> plain = data ? data->Decompress() : Error(data.Status());
  if (!plain) return call.FailPlain(SHELL_DEVICE_ERROR, msg::kCannotDecompress, plain.Status());
  return WriteOutput(call, *output, *plain);
}

}  // namespace

extern constexpr Command kEfiCompress = {
    .name = u"eficompress", .run = EfiCompressCommandMain, .help = msg::kEficompressHelp, .arguments = Exactly(2)};
extern constexpr Command kEfiDecompress = {.name = u"efidecompress",
                                           .run = EfiDecompressCommandMain,
                                           .help = msg::kEfidecompressHelp,
                                           .arguments = Exactly(2)};

}  // namespace shell::debug1
