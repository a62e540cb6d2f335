// parse: picks a column out of standard-format output, from a file or from standard input.

#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/line_reader.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-i", OptionValue}, {u"-s", OptionValue}};
constexpr TextView kHeader = u"ShellCommand,";
constexpr TextView kSeparator = u",\"";

// All count from 1.
struct Query {
  TextView table;
  UINT64 column;
  std::optional<UINT64> record;
  UINT64 command;
};

Result<Query> ReadQuery(Invocation& call, size_t first_argument) {
  Query query = {.table = call.Argument(first_argument), .column = TRY(call.Number(call.Argument(first_argument + 1)))};
  if (const std::optional<TextView> word = TRY(call.CheckedValue(u"-i"))) query.record = TRY(call.Number(*word));
  query.command = TRY(call.Number(TRY(call.CheckedValue(u"-s")).value_or(u"1")));
  return query;
}

Result<String> ParseUnescape(TextView text) {
  String plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Mid(text, i, 2) == u"^^" || Mid(text, i, 2) == u"^\"") ++i;
    TRY(plain.Append(text[i]));
  }
  return plain;
}

Result<void> PrintColumn(Invocation& call, TextView record, UINT64 column) {
  if (column == 0) return {};
  for (; column > 1; --column) {
    const size_t separator = record.find(kSeparator);
    if (separator == TextView::npos) return column == 2 ? call.MissingValue(u"Column Index") : Result<void>();
    record.remove_prefix(separator + 1);
  }
  TextView value = TrimLeft(Left(record, record.find(kSeparator)));
  if (value.starts_with(u'"')) value.remove_prefix(1);
  if (value.ends_with(u'"')) value.remove_suffix(1);
  ShellLibPrint(u"%s\r\n", TRY(ParseUnescape(value)));
  return {};
}

// `line` is the first, and has been read already.
Result<void> ParseExtract(Invocation& call, const Query& query, LineReader& reader, std::optional<TextView> line) {
  FirstFailure outcome;
  UINT64 command = 0;
  UINT64 record = 0;
  for (; line && command <= query.command; line = TRY(reader.Next())) {
    TRY(CheckBreak());
    if (line->starts_with(kHeader)) {
      ++command;
    } else if (command == query.command) {
      if (line->empty()) break;
      if (!line->starts_with(query.table)) continue;
      ++record;
      if (query.record.value_or(record) == record) TRY(outcome.Note(PrintColumn(call, *line, query.column)));
    }
  }
  return outcome.Get();
}

Result<void> CheckCount(Invocation& call, size_t count) {
  if (call.Arguments().size() == count) return {};
  return call.Arguments().size() < count ? call.TooFewArguments() : call.TooManyArguments();
}

Result<void> ParseCommandMain(Invocation& call) {
  // The console refuses a read of no bytes, and is not waited for.
  const FileRef input = FileOf(gShellLibParameters->StdIn);
  LineReader stream(input, TextEncoding::kUcs2);
  const std::optional<TextView> waiting = input.Read({}) ? TRY(stream.Next()) : std::nullopt;
  TRY(CheckCount(call, waiting ? 2 : 3));
  if (waiting) return ParseExtract(call, TRY(ReadQuery(call, 0)), stream, waiting);

  const Query query = TRY(ReadQuery(call, 1));
  const Result<ShellFile> file = ShellLibOpenFileByName(call.Argument(0));
  if (!file) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, call.Argument(0));
  if (ShellLibIsDirectory(call.Argument(0))) return call.Fail(SHELL_NOT_FOUND, msg::kNotAFile, call.Argument(0));
  LineReader reader(*file);
  return ParseExtract(call, query, reader, TRY(reader.Next()));
}

}  // namespace

extern constexpr Command kParse = {
    .name = u"parse", .run = ParseCommandMain, .help = msg::kParseHelp, .options = kOptions};

}  // namespace shell::level2
