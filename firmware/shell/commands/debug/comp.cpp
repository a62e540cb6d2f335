// comp: compares two files byte by byte.

#include "lib/hii/strings.h"
#include "shell/commands/debug/input_file.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kMostReports = 11;
// A report covers the byte that differs and those that follow it, up to the last of them that differs too.
constexpr EFI_STRING_ID kReports[] = {msg::kOneByteDiffers, msg::kTwoBytesDiffer, msg::kThreeBytesDiffer,
                                      msg::kFourBytesDiffer};

struct Side {
  const InputFile& input;
  Bytes block;
};

CHAR16 Shown(UINT8 byte) {
  constexpr UINT8 kDelete = 0x7F;
  return (byte & kDelete) < ' ' || byte == kDelete ? u'.' : byte;
}

// Both blocks begin with the difference, and hold `count` of the bytes that a report covers.
Result<void> Report(const Invocation& call, std::span<const Side, 2> sides, size_t number, UINT64 offset,
                    size_t count) {
  while (sides[0].block[count - 1] == sides[1].block[count - 1]) --count;
  Vector<FormatArgument> arguments;
  TRY(arguments.Append(number));
  for (const Side& side : sides) {
    TRY(arguments.AppendAll({{side.input.name, offset}}));
    for (size_t i = 0; i < count; ++i) TRY(arguments.Append(side.block[i]));
    for (size_t i = 0; i < count; ++i) TRY(arguments.Append(Shown(side.block[i])));
  }
  // The bytes may spell a colour escape, so the report is written and not printed.
  const HiiText format = call.Text(kReports[count - 1]);
  return ShellLibWriteStdOut(TRY(FormatV(TRY(HiiStringGet(format.handle, format.id)), arguments)));
}

// Returns the number of differences reported.
Result<size_t> Compare(Invocation& call, const InputFile& first, const InputFile& second, UINT64 size) {
  Side sides[] = {{first, TRY(Bytes::WithSize(kBlockSize))}, {second, TRY(Bytes::WithSize(kBlockSize))}};
  size_t reports = 0;
  for (UINT64 offset = 0; offset < size && reports < kMostReports;) {
    TRY(CheckBreak());
    size_t count = size - offset < kBlockSize ? size - offset : kBlockSize;
    for (Side& side : sides) {
      if (!side.input.file.Seek(offset) || !side.input.file.ReadExactly(side.block.Span().first(count))) {
        return call.Fail(SHELL_DEVICE_ERROR, msg::kReadFileError, side.input.name);
      }
    }
    const UINT8* one = sides[0].block.data();
    const UINT8* other = sides[1].block.data();
    if (one[0] != other[0]) {
      if (count > std::size(kReports)) count = std::size(kReports);
      TRY(Report(call, sides, ++reports, offset, count));
    } else if (!BytesEqual({one, count}, {other, count})) {
      // The next block begins at the difference.
      for (count = 0; one[count] == other[count];) ++count;
    }
    offset += count;
  }
  return reports;
}

Result<UINT64> SizeOf(Invocation& call, const InputFile& input) {
  const Result<UINT64> size = ShellLibGetFileSize(input.file);
  if (!size) return call.Fail(SHELL_DEVICE_ERROR, msg::kReadFileError, input.name);
  return *size;
}

Result<void> CompCommandMain(Invocation& call) {
  const Result<InputFile> first = OpenInput(call, call.Argument(0));
  const Result<InputFile> second = OpenInput(call, call.Argument(1));
  TRY(first.Status());
  TRY(second.Status());

  call.Print(msg::kComparing, first->name, second->name);
  const UINT64 size = TRY(SizeOf(call, *first));
  if (size != TRY(SizeOf(call, *second))) return call.FailPlain(SHELL_NOT_EQUAL, msg::kSizesDiffer);
  if (TRY(Compare(call, *first, *second, size)) != 0) return call.FailPlain(SHELL_NOT_EQUAL, msg::kFilesDiffer);
  call.Print(msg::kFilesAreEqual);
  return {};
}

}  // namespace

extern constexpr Command kComp = {
    .name = u"comp", .run = CompCommandMain, .help = msg::kCompHelp, .arguments = Exactly(2)};

}  // namespace shell::debug1
