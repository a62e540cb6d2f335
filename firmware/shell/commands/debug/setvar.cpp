// setvar: shows, sets or deletes one variable.

#include "lib/device_path/text.h"
#include "lib/services/variable.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/vendor_option.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-guid", OptionValue}, {u"-bs"}, {u"-rt"}, {u"-nv"}};
constexpr TextView kAsciiPrefix = u"\"";
constexpr TextView kWidePrefix = u"L\"";
constexpr TextView kPathPrefix = u"--";

bool SetVarIsHexText(TextView text) { return text.find_first_not_of(u"0123456789ABCDEFabcdef") == TextView::npos; }

// Without the last character, which should be the closing quote.
TextView Quoted(TextView text, TextView prefix) {
  text.remove_prefix(prefix.size());
  return text.empty() ? text : Left(text, text.size() - 1);
}

// Never empty, since writing nothing would delete the variable.
Result<Bytes> ParseData(Invocation& call, TextView text) {
  Bytes data;
  if (SetVarIsHexText(text) && text.size() % 2 == 0) {
    for (size_t i = 0; i < text.size(); i += 2) {
      TRY(data.Append(static_cast<UINT8>(ShellLibHexCharValue(text[i]) << 4 | ShellLibHexCharValue(text[i + 1]))));
    }
  } else if (text.starts_with(kAsciiPrefix)) {
    for (const CHAR16 character : Quoted(text, kAsciiPrefix)) TRY(data.Append(static_cast<UINT8>(character)));
  } else if (text.starts_with(kWidePrefix)) {
    TRY(data.AppendAll(BytesOf(Quoted(text, kWidePrefix))));
  } else if (text.starts_with(kPathPrefix)) {
    text.remove_prefix(kPathPrefix.size());
    const Result<DevicePath> path = DevPathParseText(text);
    if (!path) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNotADevicePath);
    TRY(data.AppendAll(path->bytes()));
  }
  if (data.empty()) return call.InvalidArgument(text);
  return data;
}

// A variable that exists keeps its own.
Result<UINT32> AttributesFor(const Invocation& call, const CHAR16* name, const EFI_GUID& vendor) {
  const Result<VariableContents> old = ReadVariableWithAttributes(name, vendor);
  if (old) return old->attributes;
  if (old.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  return (call.Has(u"-bs") ? kVolatileBootVariable : 0) | (call.Has(u"-rt") ? kVolatileRuntimeVariable : 0) |
         (call.Has(u"-nv") ? EFI_VARIABLE_NON_VOLATILE : 0);
}

Result<void> Show(Invocation& call, const CHAR16* name, const EFI_GUID& vendor) {
  const Result<Bytes> data = ReadVariable(name, vendor);
  if (!data) return call.Fail(SHELL_ACCESS_DENIED, msg::kUnableToGet, vendor, name);
  call.Print(msg::kVariableHeader, vendor, name, data->size());
  for (const UINT8 byte : *data) ShellLibPrint(u"%02x ", byte);
  return ShellLibPrint(u"\r\n");
}

Result<void> SetVarCommandMain(Invocation& call) {
  const CHAR16* name = call.Argument(0).data();
  const EFI_GUID vendor = TRY(VendorOption(call));
  TextView text = call.Argument(1);
  if (!text.starts_with(u'=')) return Show(call, name, vendor);
  text.remove_prefix(1);

  const Bytes data = text.empty() ? Bytes() : TRY(ParseData(call, text));
  const UINT32 attributes = text.empty() ? 0 : TRY(AttributesFor(call, name, vendor));
  // Data without attributes would delete a variable that is there but cannot be read.
  if ((attributes == 0 && !data.empty()) || !WriteVariable(name, vendor, attributes, data)) {
    return call.Fail(SHELL_ACCESS_DENIED, msg::kUnableToSet, vendor, name);
  }
  return {};
}

}  // namespace

extern constexpr Command kSetVar = {.name = u"setvar",
                                    .run = SetVarCommandMain,
                                    .help = msg::kSetvarHelp,
                                    .options = kOptions,
                                    .arguments = Between(1, 2)};

}  // namespace shell::debug1
