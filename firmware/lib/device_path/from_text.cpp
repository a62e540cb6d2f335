#include "lib/base/integer.h"
#include "lib/base/memory.h"
#include "lib/base/number.h"
#include "lib/base/text.h"
#include "lib/device_path/node_forms.h"
#include "lib/device_path/text.h"

namespace node_forms {
namespace {

// The text up to the next separator, which is taken too. What is missing at the end reads as empty words.
TextView TakeTextUntil(TextView& text, CHAR16 separator) {
  const auto halves = SplitOnce(text, separator);
  text = halves.after;
  return halves.before;
}

bool TextIsHex(TextView word) {
  word = Mid(word, word.find_first_not_of(u' '));
  return StartsWithNoCase(Mid(word, word.find_first_not_of(u'0')), u"x");
}

Result<UINT64> TextToUint64(TextView word) { return TextIsHex(word) ? StrParseHex64(word) : StrParseDecimal64(word); }

// Stops at the first character that is no digit, even in the middle of a byte. The bytes start out as zeros.
void HexTextToBytes(MutableByteSpan bytes, TextView digits) {
  for (size_t i = 0; i < digits.size() && i / 2 < bytes.size() && CharIsHexDigit(digits[i]); ++i) {
    bytes[i / 2] |= static_cast<UINT8>(InternalHexCharToUintn(digits[i]) << (i % 2 == 0 ? 4 : 0));
  }
}

// What a short or malformed text leaves out stays zero.
Result<EFI_GUID> TextToGuid(TextView word) {
  EFI_GUID guid{};
  guid.Data1 = static_cast<UINT32>(TRY(StrParseHex64(TakeTextUntil(word, '-'))));
  guid.Data2 = static_cast<UINT16>(TRY(StrParseHex64(TakeTextUntil(word, '-'))));
  guid.Data3 = static_cast<UINT16>(TRY(StrParseHex64(TakeTextUntil(word, '-'))));
  const MutableByteSpan bytes = guid.Data4;
  const TextView sequence = TakeTextUntil(word, '-');
  HexTextToBytes(bytes.first(2), sequence);
  if (sequence.size() == 4) HexTextToBytes(bytes.subspan(2), word);
  return guid;
}

Result<UINT64> TextToEisaId(TextView word) {
  if (StartsWithNoCase(word, u"0x")) return StrParseHex(word);
  if (word.size() < eisa::kLetterShifts.size()) return Error(EFI_INVALID_PARAMETER);
  UINT64 id = TRY(StrParseHex(Mid(word, eisa::kLetterShifts.size()))) << eisa::kProductShift;
  for (size_t i = 0; i < eisa::kLetterShifts.size(); ++i) id |= (word[i] & eisa::kLetterMask) << eisa::kLetterShifts[i];
  return id;
}

Result<UINT64> TextToValue(TextView word, const Vocabulary& vocabulary) {
  for (const Term& term : vocabulary.terms) {
    if (term.word == (vocabulary.by_initial ? Left(word, 1) : word)) return term.value;
  }
  if (vocabulary.other_value) return *vocabulary.other_value;
  return TextToUint64(word);
}

Result<UINT64> TextToTopology(TextView kind, TextView location, TextView connection, TextView bay_word) {
  static constexpr Vocabulary kLocations{.terms = {{0, u"Internal"}, {1, u"External"}}};
  static constexpr Vocabulary kConnections{.terms = {{0, u"Direct"}, {1, u"Expanded"}}};
  if (kind == u"NoTopology") return 0;
  if (kind != u"SAS" && kind != u"SATA") return TextToUint64(kind);

  const UINT64 bay = TRY(TextToUint64(bay_word));
  UINT64 bits = bay == 0 ? topology::kWithoutBay : ((bay - 1) << topology::kBayShift) | topology::kWithBay;
  if (kind == u"SATA") bits |= topology::kSata;
  bits |= (TRY(TextToValue(location, kLocations)) * topology::kExternal) & topology::kExternal;
  bits |=
      (TRY(TextToValue(connection, kConnections)) * topology::kExpanded) & (topology::kExpanded | topology::kReserved);
  return bits;
}

// Fills one node after another from the words between its parentheses.
class NodeReader {
 public:
  // The view is good until the next call.
  Result<DeviceNodeView> Read(const Form& form, TextView words) {
    words_ = words;
    node_.Clear();
    TRY(node_.Resize(form.size));
    UnalignedWrite(node_.data(), EFI_DEVICE_PATH_PROTOCOL{form.type.value_or(0), form.subtype.value_or(0), {}});
    MemCopy(At(form.mark.place).data(), form.mark.bytes.data(), form.mark.place.width);
    for (const Field& field : form.fields) TRY(ReadField(field));
    DevNodeSetLength(node_.data(), node_.size());
    return DeviceNodeView::Of(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node_.data()));
  }

 private:
  TextView TakeNextParam() { return TakeTextUntil(words_, ','); }

  MutableByteSpan At(Place place) { return {node_.data() + place.offset, place.width}; }

  // Adds zeros to the node's end.
  Result<MutableByteSpan> Grow(size_t size) {
    const size_t start = node_.size();
    if (size > kMaximumNodeSize - start) return Error(EFI_INVALID_PARAMETER);
    TRY(node_.Resize(start + size));
    return std::span(node_.data() + start, size);
  }

  // Cuts the value to the field's width. Bits are added, since several words may share a field.
  static Result<void> Store(MutableByteSpan field, Result<UINT64> value) {
    UINT64 bits = TRY(value);
    for (UINT8& byte : field) {
      byte |= static_cast<UINT8>(bits);
      bits >>= 8;
    }
    return {};
  }

  Result<void> ReadField(const Field& field) {
    using enum Spelling;
    const MutableByteSpan bytes = At(field.place);
    switch (field.spelling) {
      case kHex:
      case kDecimal: return Store(bytes, TextToUint64(TakeNextParam()));
      case kAlwaysHex:
      case kPaddedHex: return Store(bytes, StrParseHex64(TakeNextParam()));
      case kBigEndianHex: return Store(bytes, ByteSwapU64(TRY(TextToUint64(TakeNextParam()))));
      case kDecimalDefault: return ReadDefaulted(bytes, field.default_value);
      case kNamed: return Store(bytes, TextToValue(TakeNextParam(), *field.vocabulary));
      case kGuid: return ReadGuid(bytes, TakeNextParam());
      case kEisaId:
      case kAcpiId: return Store(bytes, TextToEisaId(TakeNextParam()));
      case kIpv4: return TakeIPv4Address(bytes, TakeNextParam());
      case kIpv6: return TakeIPv6Address(bytes, TakeNextParam());
      case kMac: return ReadMac(bytes, TakeNextParam());
      case kEui64: return ReadEui64(bytes, TakeNextParam());
      case kBluetooth: return ReadBluetooth(bytes, TakeNextParam());
      case kSsid: return ReadSsid(bytes, TakeNextParam());
      case kVendorData: return AppendData(TakeNextParam(), 1);
      case kRawData: return AppendData(TakeNextParam(), 0);
      case kHexList: return ReadList(bytes);
      case kAscii: return AppendAscii(TakeNextParam(), 1);
      case kUri: return AppendAscii(TakeNextParam(), 0);
      case kSerialNumber: return AppendUcs2(Unquoted(TakeNextParam()), 0);
      case kPathName: return AppendUcs2(words_, 1);
      case kExpandedAcpi: return ReadExpandedAcpi();
      case kUidString: return AppendAcpiStrings({}, TakeNextParam(), {});
      case kTopology: return ReadTopology(bytes);
      case kIpv4Route: return ReadIpv4Route();
      case kIpv6Route: return ReadIpv6Route();
      case kPartitionSignature: return ReadPartitionSignature();
    }
    return {};
  }

  Result<void> ReadDefaulted(MutableByteSpan field, UINT64 default_value) {
    const TextView word = TakeNextParam();
    return word == u"DEFAULT" ? Store(field, default_value) : Store(field, TextToUint64(word));
  }

  static Result<void> ReadGuid(MutableByteSpan field, TextView word) {
    UnalignedWrite<EFI_GUID>(field.data(), TRY(TextToGuid(word)));
    return {};
  }

  static Result<void> TakeIPv4Address(MutableByteSpan field, TextView word) {
    for (size_t i = 0; i < field.size(); ++i) TRY(Store(field.subspan(i, 1), TextToUint64(TakeTextUntil(word, '.'))));
    return {};
  }

  static Result<void> TakeIPv6Address(MutableByteSpan field, TextView word) {
    for (size_t i = 0; i < field.size(); i += sizeof(UINT16)) {
      const auto group = static_cast<UINT16>(TRY(StrParseHex(TakeTextUntil(word, ':'))));
      UnalignedWrite16(&field[i], ByteSwapU16(group));
    }
    return {};
  }

  static Result<void> ReadMac(MutableByteSpan field, TextView word) {
    if (word.size() / 2 > field.size()) return Error(EFI_INVALID_PARAMETER);
    HexTextToBytes(field.first(word.size() / 2), word);
    return {};
  }

  static Result<void> ReadEui64(MutableByteSpan field, TextView word) {
    for (size_t i = field.size(); i-- > 0;) TRY(Store(field.subspan(i, 1), StrParseHex(TakeTextUntil(word, '-'))));
    return {};
  }

  static Result<void> ReadBluetooth(MutableByteSpan field, TextView word) {
    for (size_t i = field.size(); i-- > 0; word = Mid(word, 2))
      TRY(Store(field.subspan(i, 1), StrParseHex(Left(word, 2))));
    return {};
  }

  static Result<void> ReadSsid(MutableByteSpan field, TextView word) {
    word = Left(word, field.size());
    if (!FitsInBytes(word)) return Error(EFI_INVALID_PARAMETER);
    StoreLowBytes(field, word);
    return {};
  }

  static void StoreLowBytes(MutableByteSpan field, TextView word) {
    for (size_t i = 0; i < word.size(); ++i) field[i] = static_cast<UINT8>(word[i]);
  }

  static TextView Unquoted(TextView word) {
    const bool is_quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
    return is_quoted ? Mid(word, 1, word.size() - 2) : word;
  }

  Result<void> AppendData(TextView digits, size_t rounding) {
    HexTextToBytes(TRY(Grow((digits.size() + rounding) / 2)), digits);
    return {};
  }

  Result<void> AppendAscii(TextView word, size_t terminators) {
    StoreLowBytes(TRY(Grow(word.size() + terminators)), word);
    return {};
  }

  Result<void> AppendUcs2(TextView word, size_t terminators) {
    const MutableByteSpan room = TRY(Grow((word.size() + terminators) * sizeof(CHAR16)));
    MemCopy(room.data(), word.data(), word.size() * sizeof(CHAR16));
    return {};
  }

  Result<void> ReadList(MutableByteSpan first) {
    TextView word = TakeNextParam();
    if (word.empty()) return {};
    TRY(Store(first, TextToUint64(word)));
    while (!(word = TakeNextParam()).empty()) TRY(Store(TRY(Grow(first.size())), TextToUint64(word)));
    return {};
  }

  Result<void> AppendAcpiStrings(TextView hid, TextView uid, TextView cid) {
    for (const TextView word : {hid, uid, cid}) TRY(AppendAscii(word, 1));
    return {};
  }

  Result<void> ReadExpandedAcpi() {
    TRY(Store(At(PLACE_OF(ACPI_EXTENDED_HID_DEVICE_PATH, HID)), TextToEisaId(TakeNextParam())));
    TRY(Store(At(PLACE_OF(ACPI_EXTENDED_HID_DEVICE_PATH, CID)), TextToEisaId(TakeNextParam())));
    TRY(Store(At(PLACE_OF(ACPI_EXTENDED_HID_DEVICE_PATH, UID)), TextToUint64(TakeNextParam())));
    const TextView hid = TakeNextParam();
    const TextView cid = TakeNextParam();
    return AppendAcpiStrings(hid, TakeNextParam(), cid);
  }

  Result<void> ReadTopology(MutableByteSpan field) {
    const TextView kind = TakeNextParam();
    const TextView location = TakeNextParam();
    const TextView connection = TakeNextParam();
    return Store(field, TextToTopology(kind, location, connection, TakeNextParam()));
  }

  Result<void> ReadIpv4Route() {
    const TextView gateway = TakeNextParam();
    const TextView mask = TakeNextParam();
    if (gateway.empty() || mask.empty()) return {};
    TRY(TakeIPv4Address(At(PLACE_OF(IPv4_DEVICE_PATH, GatewayIpAddress)), gateway));
    return TakeIPv4Address(At(PLACE_OF(IPv4_DEVICE_PATH, SubnetMask)), mask);
  }

  Result<void> ReadIpv6Route() {
    const TextView prefix_length = TakeNextParam();
    const TextView gateway = TakeNextParam();
    if (prefix_length.empty() || gateway.empty()) return {};
    TRY(Store(At(PLACE_OF(IPv6_DEVICE_PATH, PrefixLength)), TextToUint64(prefix_length)));
    return TakeIPv6Address(At(PLACE_OF(IPv6_DEVICE_PATH, GatewayIpAddress)), gateway);
  }

  Result<void> ReadPartitionSignature() {
    auto& drive = *reinterpret_cast<HARDDRIVE_DEVICE_PATH*>(node_.data());
    const TextView kind = TakeNextParam();
    const TextView signature = TakeNextParam();
    if (kind == u"MBR") {
      drive.MBRType = MBR_TYPE_PCAT;
      drive.SignatureType = SIGNATURE_TYPE_MBR;
      return Store({drive.Signature, sizeof(UINT32)}, TextToUint64(signature));
    }
    if (kind == u"GPT") {
      drive.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
      drive.SignatureType = SIGNATURE_TYPE_GUID;
      return ReadGuid(drive.Signature, signature);
    }
    return Store({&drive.SignatureType, 1}, TextToUint64(kind));
  }

  TextView words_;
  Bytes node_;
};

Result<DeviceNodeView> ReadNode(NodeReader& reader, TextView text) {
  const auto name = SplitOnce(text, '(');
  const auto words = SplitOnce(name.after, ')');
  if (words.found && !name.before.empty()) {
    for (const Form& form : AllForms()) {
      if (form.name == name.before) return reader.Read(form, words.before);
    }
  }
  return reader.Read(FilePathForm(), text);
}

struct NodeText {
  TextView text;
  bool ends_instance;
};

// Up to the next "/" or "," outside parentheses.
Result<NodeText> TakeNextNodeText(TextView& text) {
  text = Mid(text, text.find_first_not_of(u"/,()"));
  ptrdiff_t depth = 0;
  size_t length = 0;
  for (; length < text.size(); ++length) {
    if (depth == 0 && (text[length] == '/' || text[length] == ',')) break;
    if (text[length] == '(') ++depth;
    if (text[length] == ')') --depth;
  }
  if (depth != 0) return Error(EFI_INVALID_PARAMETER);
  const NodeText node{Left(text, length), Mid(text, length).starts_with(',')};
  text = Mid(text, length + 1);
  return node;
}

}  // namespace
}  // namespace node_forms

Result<DevicePath> DevPathParseText(TextView text) {
  if (text.empty()) return Error(EFI_INVALID_PARAMETER);
  DevicePath path;
  node_forms::NodeReader reader;
  while (!text.empty()) {
    const node_forms::NodeText node = TRY(node_forms::TakeNextNodeText(text));
    if (!node.text.empty()) TRY(path.Append(TRY(ReadNode(reader, node.text))));
    if (node.ends_instance) TRY(path.Append(DeviceNodeView::EndOfInstance()));
  }
  return path;
}

Result<DeviceNode> DevNodeParseText(TextView text) {
  if (text.empty()) return Error(EFI_INVALID_PARAMETER);
  node_forms::NodeReader reader;
  const DeviceNodeView read = TRY(ReadNode(reader, text));
  DeviceNode node = TRY(DevNodeCreate(read.type(), read.subtype(), read.size()));
  MemCopy(node.data().data(), read.data().data(), read.data().size());
  return node;
}
