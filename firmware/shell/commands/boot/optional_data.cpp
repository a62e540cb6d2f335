// bcfg -opt: an option's optional data, and hot keys.

#include "lib/load_option/hot_key.h"
#include "lib/shell/files.h"
#include "lib/shell/numbers.h"
#include "shell/commands/boot/operations.h"

namespace shell::bcfg {
namespace {

// Takes the first of the words, which stay as they are unless it is a number that fits. Unlike the command's other
// numbers these are decimal by default.
template <typename Number>
std::optional<Number> TakeNumber(TextView& words, bool needs_more) {
  const auto [word, rest, has_more] = SplitOnce(words, u' ');
  const Result<UINT64> number = ShellLibTextToUint64(word);
  if (word.empty() || !number || !std::in_range<Number>(*number) || (needs_more && !has_more)) return std::nullopt;
  words = TrimLeft(rest);
  return static_cast<Number>(*number);
}

Result<HotKey> ParseHotKey(Invocation& call, TextView words) {
  const std::optional<UINT32> key_data = TakeNumber<UINT32>(words, true);
  if (!key_data) return call.InvalidArgument(words);
  HotKey key{.key_data = *key_data};
  for (EFI_INPUT_KEY& stroke : key.Keys()) {
    const std::optional<UINT16> scan_code = TakeNumber<UINT16>(words, true);
    const std::optional<UINT16> character = scan_code ? TakeNumber<UINT16>(words, false) : std::nullopt;
    if (!character) return call.InvalidArgument(words);
    stroke = {*scan_code, *character};
  }
  return key;
}

Result<void> AddHotKey(Invocation& call, UINT16 option, TextView words) {
  HotKey key = TRY(ParseHotKey(call, words));
  key.boot_option = option;
  const Result<UINT32> crc = BootOptionCrc(option);
  if (crc.Status() == EFI_OUT_OF_RESOURCES) return crc.Status();
  key.boot_option_crc = crc.ValueOr(0);
  Result<UINT16> free = NextFreeKeyNumber();
  if (free.Status() == EFI_NOT_FOUND) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoFreeKey);
  const UINT16 number = TRY(free);
  if (!WriteHotKey(number, key)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotSet, KeyName(number).View());
  return {};
}

Result<Bytes> ReadWholeFile(TextView name) {
  TRY(ShellLibIsFile(name));
  return TRY(ShellLibOpenFileByName(name)).ReadAll();
}

Result<void> BcfgUpdateOptionalData(Invocation& call, OptionKind kind, UINT16 number, Result<Bytes> data) {
  if (data.Status() == EFI_OUT_OF_RESOURCES) return data.Status();
  if (data) {
    LOAD_OPTION_RECORD option = TRY(ReadOption(call, kind, number, msg::kCannotSet));
    option.optional_data = *std::move(data);
    if (WriteLoadOption(kind, number, option)) return {};
  }
  return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotSet, OptionName(kind, number).View());
}

// A text that names a file stands for its contents; any other for itself, with its terminator.
Result<void> SetQuotedText(Invocation& call, OptionKind kind, UINT16 number, TextView quoted) {
  if (quoted.size() < 2 || quoted.find(u'"', 1) != quoted.size() - 1) return call.InvalidArgument(quoted);
  const Result<String> text = String::Copy(Mid(quoted, 1, quoted.size() - 2));
  if (!text) return call.Fail(SHELL_OUT_OF_RESOURCES, msg::kNoMemoryForText);
  const bool is_file = !text->empty() && ShellLibFileExists(*text);
  return BcfgUpdateOptionalData(call, kind, number,
                                is_file ? ReadWholeFile(*text) : Bytes::Copy(BytesAt(text->CStr(), StrSize(*text))));
}

}  // namespace

Result<void> BcfgSetOptionalData(Invocation& call, const OptionList& list, TextView words) {
  words = TrimLeft(words);
  const std::optional<UINT16> position = TakeNumber<UINT16>(words, true);
  if (!position || *position >= list.order.size()) return call.InvalidArgument(u"Option Index");
  const UINT16 number = list.order[*position];

  if (words.starts_with(u'"')) return SetQuotedText(call, list.kind, number, words);
  if (words.contains(u' ')) {
    if (list.kind != OptionKind::kBoot) return call.Fail(SHELL_INVALID_PARAMETER, msg::kHotKeyNeedsBoot);
    return AddHotKey(call, number, words);
  }
  if (!ShellLibFileExists(words)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFileNotFound, words);
  return BcfgUpdateOptionalData(call, list.kind, number, ReadWholeFile(words));
}

}  // namespace shell::bcfg
