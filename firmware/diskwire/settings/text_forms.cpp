/*
 * Converts addresses, LUNs, session identifiers and target names between text and their stored
 * form. The parsers cut their text into fields with one helper that shortens the remaining text as
 * it goes. The root path parser is built from the others and hands over its result only when all
 * the fields have passed.
 */
#include "diskwire/settings/text_forms.h"

#include "lib/base/format.h"
#include "lib/base/number.h"
#include "lib/net/big_endian.h"

namespace diskwire {
namespace {

using LunGroups = std::array<BigEndian<UINT16>, 4>;

// Cuts the text in front of the next separator off `rest`, and the separator too.
AsciiView TakeField(AsciiView& rest, CHAR16 separator) {
  const auto halves = SplitOnce(rest, separator);
  rest = halves.after;
  return halves.before;
}

}  // namespace

Result<Ip4Address> IScsiIp4FromText(AsciiView text) {
  EFI_IPv4_ADDRESS address;
  for (UINT8& byte : address.Addr) {
    // Tested before a part is cut off, so "10.1.2" fails at the fourth byte, while "10..2.3."
    // passes because its last dot is taken together with the 3.
    if (text.empty()) return Error(EFI_INVALID_PARAMETER);
    const AsciiView digits = TakeField(text, '.');
    byte = digits.empty() ? 0 : static_cast<UINT8>(TRY(ParseDecimal(digits, UINT8_MAX)));
  }
  if (!text.empty()) return Error(EFI_INVALID_PARAMETER);
  return address;
}

size_t IScsiMaskPrefixLength(Ip4Address mask) {
  const size_t length = NetMaskPrefixLength(mask);
  return length == kInvalidPrefixLength ? 0 : length;
}

Result<Lun> IScsiLunFromText(AsciiView text) {
  constexpr size_t kMostDigits = 4;
  LunGroups groups = {};
  for (size_t index = 0; !text.empty(); ++index) {
    const AsciiView digits = TakeField(text, '-');
    // The index is tested before the group is written, so a fifth group is refused and not stored
    // past the end. An empty text never gets into the loop and gives LUN 0, which is how a root
    // path may leave the LUN out.
    if (index == groups.size() || digits.size() > kMostDigits) return Error(EFI_INVALID_PARAMETER);
    groups[index] = static_cast<UINT16>(TRY(ParseHex(digits)));
  }
  return std::bit_cast<Lun>(groups);
}

Result<String> IScsiLunToText(const Lun& lun) {
  String text;
  for (const UINT16 group : std::bit_cast<LunGroups>(lun)) {
    TRY(StrAppendFormat(text, text.empty() ? TextView(u"%x") : u"-%x", group));
  }
  // The dash belongs to the pattern: "4-10-0-0" shrinks to "4-10" and no further, and the first
  // group, having no dash, always stays.
  constexpr TextView kZeroGroup = u"-0";
  while (text.View().ends_with(kZeroGroup)) text.Truncate(text.size() - kZeroGroup.size());
  return text;
}

Result<void> IScsiIsidFromText(TextView text, Isid& isid) { return ParseHexBytes(text, std::span(isid).last(3)); }

Result<String> IScsiIsidToText(const Isid& isid) {
  String text;
  for (const UINT8 byte : isid) TRY(StrAppendFormat(text, u"%02X", byte));
  return text;
}

Result<void> IScsiCheckIqnName(std::span<CHAR8> name) {
  // The change is made in place as the loop goes, so a refused name may be left partly in lower
  // case.
  for (CHAR8& character : name) {
    const CHAR16 unit = CharDowncase(CodeUnit(character));
    character = static_cast<CHAR8>(unit);
    if (!CharIsLetter(unit) && !CharIsDecimalDigit(unit) && !TextView(u"-.:").contains(unit)) {
      return Error(EFI_PROTOCOL_ERROR);
    }
  }
  return AsciiView(name.data(), name.size()).starts_with("iqn.") ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
}

Result<void> IScsiParseRootPath(AsciiView text, ISCSI_NIC_CONNECTION_SETTINGS& settings) {
  constexpr AsciiView kScheme = "iscsi:";
  constexpr AsciiView kTcp = "6";
  if (!text.starts_with(kScheme) || text == kScheme) return Error(EFI_NOT_FOUND);
  // Some servers send a terminator along.
  AsciiView rest = SplitOnce(Mid(text, kScheme.size()), 0).before;
  const AsciiView server = TakeField(rest, ':');
  const AsciiView protocol = TakeField(rest, ':');
  const AsciiView port = TakeField(rest, ':');
  const AsciiView lun = TakeField(rest, ':');
  if (rest.empty() || (!protocol.empty() && protocol != kTcp)) return Error(EFI_INVALID_PARAMETER);

  // All changes go into a copy, so a failure at any later field leaves the caller's settings
  // whole.
  ISCSI_NIC_CONNECTION_SETTINGS changed = settings;
  changed.TargetIp = TRY(IScsiIp4FromText(server));
  changed.TargetPort = port.empty() ? kDefaultPort : static_cast<UINT16>(TRY(ParseDecimal(port, UINT16_MAX)));
  changed.BootLun = TRY(IScsiLunFromText(lun));
  // Assign comes first because the check rewrites the characters, which it can do in the record
  // but not in the text. It also makes sure that rest.size() fits the field.
  TRY(changed.TargetName.Assign(rest));
  TRY(IScsiCheckIqnName({changed.TargetName.characters, rest.size()}));
  settings = changed;
  return {};
}

}  // namespace diskwire
