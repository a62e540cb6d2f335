/*
 * Renders device-path nodes as text by matching each node against the form table and then writing
 * the fields of the first form that fits. Matching checks everything that writing relies on: that
 * the node is long enough for each field, that its strings are terminated and that the bytes
 * implied by the name are there. The functions that write fields therefore read the node without
 * checking again, and must run only after a match. All text is appended to one string owned by the
 * public functions at the end, which drop it if any append fails.
 */
#include "lib/base/assert.h"
#include "lib/base/format.h"
#include "lib/base/integer.h"
#include "lib/base/memory.h"
#include "lib/base/text.h"
#include "lib/device_path/node_forms.h"
#include "lib/device_path/text.h"

namespace node_forms {
namespace {

// Takes the last byte first, so D0 41 03 0A gives 0x0A0341D0. No bytes give 0, and of more than
// eight only the first eight remain, as the others are shifted out.
UINT64 LittleEndian(ByteSpan bytes) {
  UINT64 value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

AsciiView AsAscii(ByteSpan bytes) { return {reinterpret_cast<const CHAR8*>(bytes.data()), bytes.size()}; }

// Without a NUL this is the whole span, which is how a name that fills its field completely still
// gets written.
AsciiView UpToNul(ByteSpan bytes) { return SplitOnce(AsAscii(bytes), 0).before; }

bool HasWideNul(ByteSpan bytes) {
  // Steps by whole characters, so two zero bytes that belong to different characters don't count:
  // 61 00 00 62 has no terminator. Testing i + 1 leaves out an odd last byte and copes with an
  // empty span.
  for (size_t i = 0; i + 1 < bytes.size(); i += sizeof(CHAR16)) {
    if (UnalignedRead16(&bytes[i]) == 0) return true;
  }
  return false;
}

// Points into the node's bytes, so it is valid only as long as they are. The strings stand here in
// the order they are stored, which isn't the order in which the long form writes them.
struct ExpandedAcpi {
  const ACPI_EXTENDED_HID_DEVICE_PATH* ids;
  AsciiView hid;
  AsciiView uid;
  AsciiView cid;
};

// Fails unless the node holds all three strings, terminated.
Result<ExpandedAcpi> AsExpandedAcpi(DeviceNodeView node) {
  const auto* ids = node.As<ACPI_EXTENDED_HID_DEVICE_PATH>();
  if (ids == nullptr) return Error(EFI_BAD_BUFFER_SIZE);
  const auto hid = SplitOnce(AsAscii(node.bytes().subspan(sizeof *ids)), 0);
  const auto uid = SplitOnce(hid.after, 0);
  const auto cid = SplitOnce(uid.after, 0);
  // Testing the last split covers all three, as a split that finds nothing leaves nothing for the
  // next. A node of 18 bytes has two left after its 16 of header and ids: two empty strings, but
  // no third, so it is shown as raw bytes instead.
  if (!cid.found) return Error(EFI_BAD_BUFFER_SIZE);
  return ExpandedAcpi{ids, hid.before, uid.before, cid.before};
}

// Tells whether a field can be read from the node. The size test must come first, since it keeps
// the subspan within the node. A field of width 0 needs only its offset to lie within the node or
// at its end.
bool HasField(DeviceNodeView node, const Field& field) {
  if (field.place.end() > node.size()) return false;
  const ByteSpan tail = node.bytes().subspan(field.place.offset);
  switch (field.spelling) {
    // The part before the NUL is shorter than the tail only if there is a NUL, so an empty tail
    // fails too.
    case Spelling::kAscii: return UpToNul(tail).size() < tail.size();
    case Spelling::kPathName: return HasWideNul(tail);
    case Spelling::kExpandedAcpi:
    case Spelling::kUidString: return AsExpandedAcpi(node).Ok();
    default: return true;
  }
}

bool Holds(When condition, DeviceNodeView node, PathTextStyle style) {
  switch (condition) {
    case When::kAlways: return true;
    case When::kShortcuts: return style.allow_shortcuts;
    case When::kShortcutsAndBothFlowControls: {
      constexpr UINT32 kBoth = UART_FLOW_CONTROL_HARDWARE | UART_FLOW_CONTROL_XON_XOFF;
      // Null for a node that ends before its flow control map. Such a node then falls through to a
      // more general vendor form, which shows just the GUID.
      const auto* flow = node.As<UART_FLOW_CONTROL_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP);
      return style.allow_shortcuts && flow != nullptr && (flow->FlowControlMap & kBoth) == kBoth;
    }
    case When::kOnlyUidString: {
      const Result<ExpandedAcpi> acpi = AsExpandedAcpi(node);
      // The form for this condition has no room for the other two strings or the numeric UID, so
      // it is taken only when they are empty and zero and nothing is lost.
      return acpi && acpi->hid.empty() && acpi->cid.empty() && acpi->ids->UID == 0;
    }
  }
  return false;
}

bool Fits(const Form& form, DeviceNodeView node, PathTextStyle style) {
  // A form that leaves type or subtype open is compared with the node's own value, and so matches
  // any.
  if (!node.Is(form.type.value_or(node.type()), form.subtype.value_or(node.subtype()))) return false;
  const Place mark = form.mark.place;
  // Keeps the comparison below inside the node. A form without a mark has width 0 and passes both
  // tests.
  if (mark.end() > node.size()) return false;
  if (MemCompare(node.bytes().data() + mark.offset, form.mark.bytes.data(), mark.width) != 0) return false;
  for (const Field& field : form.fields) {
    if (!HasField(node, field)) return false;
  }
  return Holds(form.when, node, style);
}

// The order of the table decides: a specific form has to stand before any general one that fits
// the same node, or it would never be chosen.
const Form& FormOf(DeviceNodeView node, PathTextStyle style) {
  for (const Form& form : AllForms()) {
    if (Fits(form, node, style)) return form;
  }
  return AllForms().back();
}

// Adds one node's text to a string. Each word is written with a comma behind it, and the last comma taken back.
class NodeWriter {
 public:
  NodeWriter(String& text, DeviceNodeView node, PathTextStyle style) : text_(text), node_(node), style_(style) {}

  Result<void> Write() {
    // Written without a form. The comma also tells DevPathRenderText not to put a slash before the
    // next node.
    if (node_.Is(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE)) return text_.Append(u',');
    const Form& form = FormOf(node_, style_);
    if (!form.name.empty()) TRY(Put(form.name, u"("));
    // Taken after the parenthesis, so that the last comma is removed only if a field wrote
    // something. Uri() wrote a lone comma for its empty string and loses it; VenVt100() wrote
    // nothing and keeps its "(".
    const size_t start = text_.size();
    for (const Field& field : form.fields) {
      if (field.displayed || !style_.display_only) TRY(WriteField(field));
    }
    if (text_.size() > start) text_.Truncate(text_.size() - 1);
    return form.name.empty() ? Result<void>() : text_.Append(u')');
  }

 private:
  Result<void> Print(TextView format, const auto&... arguments) { return StrAppendFormat(text_, format, arguments...); }

  // Words and numbers make up nearly all of a path's text, and the maps and device lists render paths all the time,
  // so these are put together here rather than by the format engine.
  Result<void> Put(TextView first, TextView second = {}) {
    TRY(text_.Append(first));
    return text_.Append(second);
  }

  // At least `least` digits, hexadecimal ones in upper case as the format engine writes them.
  Result<void> PutNumber(UINT64 value, UINT64 radix, size_t least = 1) {
    // Enough for the largest 64-bit value, which has 20 decimal digits. A radix below 10 would
    // need a larger buffer.
    constexpr size_t kMostDigits = 20;
    ASSERT(least <= kMostDigits);
    CHAR16 digits[kMostDigits];
    CHAR16* first = std::end(digits);
    // Fills the buffer from its end, as the lowest digit comes out first. Running at least once
    // writes 0 as "0", and with a least of 4 the value 0xA becomes 000A.
    do {
      *--first = u"0123456789ABCDEF"[value % radix];
      value /= radix;
    } while (value != 0 || std::end(digits) - first < static_cast<ptrdiff_t>(least));
    return text_.Append(TextView(first, std::end(digits)));
  }

  Result<void> PutHex(UINT64 value, size_t least = 1) { return PutNumber(value, 16, least); }

  // Writes one field, with its comma. It relies on HasField having accepted the field, both for
  // the spans and for the results it dereferences unchecked.
  Result<void> WriteField(const Field& field) {
    using enum Spelling;
    const ByteSpan tail = node_.bytes().subspan(field.place.offset);
    const ByteSpan bytes = tail.first(field.place.width);
    // Computed for every field but used only by the numeric spellings. It means nothing for a GUID
    // or an address, and is 0 for a field of width 0.
    const UINT64 value = LittleEndian(bytes);
    switch (field.spelling) {
      case kHex:
      case kAlwaysHex: return WriteHex(value);
      case kPaddedHex: return WriteHex(value, {}, 16);
      // The value was read low byte first, so the swap restores it: 01 02 03 04 05 06 07 08 is
      // written as 0x0102030405060708.
      case kBigEndianHex: return WriteHex(ByteSwapU64(value), u"0x", 16);
      case kDecimal: return WriteDecimal(value);
      case kDecimalDefault: return value == 0 ? Put(u"DEFAULT,") : WriteDecimal(value);
      case kNamed: return WriteNamed(static_cast<UINT16>(value), *field.vocabulary);
      case kGuid: return Print(u"%g,", UnalignedRead<EFI_GUID>(bytes.data()));
      case kEisaId: return WriteEisaId(static_cast<UINT32>(value));
      case kAcpiId: return WriteAcpiId(static_cast<UINT32>(value));
      case kIpv4: return AppendIPv4Text(bytes);
      case kIpv6: return AppendIPv6Text(bytes);
      case kMac: return WriteMac(bytes);
      case kEui64: return WriteEui64(bytes);
      case kBluetooth: return WriteHex(value, {}, 12);
      case kSsid: return Print(u"%a,", UpToNul(bytes));
      case kVendorData:
      // Skipped when empty because WriteBytes would still add its comma, leaving an empty word at
      // the end.
      case kRawData: return tail.empty() ? Result<void>() : WriteBytes(tail);
      case kHexList: return WriteList(tail, field.place.width);
      case kAscii:
      case kUri: return Print(u"%a,", UpToNul(tail));
      case kSerialNumber: return Print(u"\"%s\",", TRY(StringFromBytes(tail)));
      case kPathName: return Print(u"%s,", TRY(StringFromBytes(tail)));
      case kExpandedAcpi: return WriteExpandedAcpi(*AsExpandedAcpi(node_));
      case kUidString: return Print(u"%a,", AsExpandedAcpi(node_)->uid);
      case kTopology: return WriteTopology(static_cast<UINT16>(value));
      case kIpv4Route: return WriteIpv4Route();
      case kIpv6Route: return WriteIpv6Route();
      case kPartitionSignature: return WritePartitionSignature(*node_.As<HARDDRIVE_DEVICE_PATH>());
    }
    return {};
  }

  ByteSpan At(Place place) const { return node_.bytes().subspan(place.offset, place.width); }

  Result<void> WriteHex(UINT64 value, TextView prefix = u"0x", size_t least = 1) {
    TRY(text_.Append(prefix));
    TRY(PutHex(value, least));
    return text_.Append(u',');
  }

  Result<void> WriteDecimal(UINT64 value) {
    TRY(PutNumber(value, 10));
    return text_.Append(u',');
  }

  // Only the masked bits are compared with the terms, but a value without any word is written
  // whole: IP protocol 17 is UDP, while 1 becomes 0x1.
  Result<void> WriteNamed(UINT16 value, const Vocabulary& vocabulary) {
    for (const Term& term : vocabulary.terms) {
      if (term.value == (value & vocabulary.mask)) return Put(term.word, u",");
    }
    return vocabulary.other_word.empty() ? WriteHex(value) : Put(vocabulary.other_word, u",");
  }

  // For 0x0C0F41D0 the low half 0x41D0 holds the letters 16, 14 and 16, which are P, N and P, and
  // the high half gives 0C0F. A letter of 0 comes out as "@", so an id of zero is @@@0000.
  Result<void> WriteEisaId(UINT32 id) {
    for (const unsigned shift : eisa::kLetterShifts) {
      TRY(text_.Append(static_cast<CHAR16>('A' - 1 + ((id >> shift) & eisa::kLetterMask))));
    }
    return WriteHex(id >> eisa::kProductShift, {}, 4);
  }

  Result<void> WriteAcpiId(UINT32 id) {
    return (id & PNP_EISA_ID_MASK) == PNP_EISA_ID_CONST ? WriteEisaId(id) : WriteHex(id, u"0x", 8);
  }

  // The last part goes through WriteDecimal, which supplies the comma in place of a dot.
  Result<void> AppendIPv4Text(ByteSpan address) {
    for (const UINT8 part : address.first(3)) {
      TRY(PutNumber(part, 10));
      TRY(text_.Append(u'.'));
    }
    return WriteDecimal(address[3]);
  }

  Result<void> AppendIPv6Text(ByteSpan address) {
    // Stops at the last two bytes, which WriteBytes ends with a comma instead of a colon. Groups
    // of zeros are written in full, never shortened to "::".
    for (; address.size() > 2; address = address.subspan(2)) {
      TRY(PutHex(address[0] << 8 | address[1], 4));
      TRY(text_.Append(u':'));
    }
    return WriteBytes(address);
  }

  Result<void> WriteBytes(ByteSpan bytes) {
    for (const UINT8 byte : bytes) TRY(PutHex(byte, 2));
    return text_.Append(u',');
  }

  Result<void> WriteMac(ByteSpan address) {
    constexpr UINT8 kEthernet = 1;
    constexpr size_t kEthernetAddressSize = 6;
    // Interface types 0 and 1 show 6 of the field's 32 bytes; any other type shows them all.
    return WriteBytes(node_.As<MAC_ADDR_DEVICE_PATH>()->IfType <= kEthernet ? address.first(kEthernetAddressSize)
                                                                            : address);
  }

  Result<void> WriteEui64(ByteSpan bytes) {
    // Counts down to 1 and leaves byte 0 to WriteBytes, so the unsigned index never goes below
    // zero.
    for (size_t i = bytes.size() - 1; i > 0; --i) {
      TRY(PutHex(bytes[i], 2));
      TRY(text_.Append(u'-'));
    }
    return WriteBytes(bytes.first(1));
  }

  Result<void> WriteList(ByteSpan values, size_t width) {
    // Bytes at the end that don't fill a whole value are left out. The width must not be 0, or the
    // loop would not end.
    for (; values.size() >= width; values = values.subspan(width)) TRY(WriteHex(LittleEndian(values.first(width))));
    return {};
  }

  Result<void> WriteExpandedAcpi(const ExpandedAcpi& acpi) {
    const ACPI_EXTENDED_HID_DEVICE_PATH ids = *acpi.ids;
    // The short form has one word for each id: its number, or its string if the number is 0. Its
    // order is HID, UID, CID, whereas the long form below puts CID before UID, for numbers and
    // strings alike.
    if (style_.allow_shortcuts) {
      TRY(ids.HID == 0 ? Print(u"%a,", acpi.hid) : WriteEisaId(ids.HID));
      TRY(ids.UID == 0 ? Print(u"%a,", acpi.uid) : WriteHex(ids.UID));
      return ids.CID == 0 ? Print(u"%a,", acpi.cid) : WriteEisaId(ids.CID);
    }
    TRY(WriteEisaId(ids.HID));
    TRY(WriteEisaId(ids.CID));
    TRY(WriteHex(ids.UID));
    return Print(u"%a,%a,%a,", acpi.hid, acpi.cid, acpi.uid);
  }

  Result<void> WriteTopology(UINT16 bits) {
    using namespace topology;
    const UINT16 detail = bits & kDetailMask;
    // Bits that the words can't express are written as a number, so 0x0081 becomes 0x81,0,0,0.
    // Every branch yields four words, which keeps the fields behind them in place.
    if (detail > kWithBay || (bits & kReserved) != 0) return Print(u"0x%x,0,0,0,", bits);
    if (detail == 0) return Put(u"NoTopology,0,0,0,");
    TRY(text_.Append((bits & kSata) != 0 ? u"SATA," : u"SAS,"));
    TRY(text_.Append((bits & kExternal) != 0 ? u"External," : u"Internal,"));
    TRY(text_.Append((bits & kExpanded) != 0 ? u"Expanded," : u"Direct,"));
    // The bay is stored counting from zero, so 0xFF is written as 0x100. A plain 0 says that no
    // bay is given.
    return detail == kWithoutBay ? Put(u"0,") : WriteHex((bits >> kBayShift) + 1U);
  }

  Result<void> WriteIpv4Route() {
    // Only a node of exactly the full size has its gateway and mask written. A shorter one, of 19
    // bytes for instance, is valid too and simply ends with the local address.
    if (node_.size() != sizeof(IPv4_DEVICE_PATH)) return {};
    TRY(AppendIPv4Text(At(PLACE_OF(IPv4_DEVICE_PATH, GatewayIpAddress))));
    return AppendIPv4Text(At(PLACE_OF(IPv4_DEVICE_PATH, SubnetMask)));
  }

  Result<void> WriteIpv6Route() {
    if (node_.size() != sizeof(IPv6_DEVICE_PATH)) return {};
    TRY(WriteHex(node_.As<IPv6_DEVICE_PATH>()->PrefixLength));
    return AppendIPv6Text(At(PLACE_OF(IPv6_DEVICE_PATH, GatewayIpAddress)));
  }

  Result<void> WritePartitionSignature(const HARDDRIVE_DEVICE_PATH& drive) {
    switch (drive.SignatureType) {
      case SIGNATURE_TYPE_MBR: TRY(Put(u"MBR,")); return WriteHex(UnalignedRead32(drive.Signature), u"0x", 8);
      case SIGNATURE_TYPE_GUID: return Print(u"GPT,%g,", UnalignedRead<EFI_GUID>(drive.Signature));
      // The 0 stands in for the value, so that there are two words whatever the kind:
      // HD(10,3,0,0x1,0x2) has kind 3.
      default: return Print(u"%d,0,", drive.SignatureType);
    }
  }

  String& text_;
  DeviceNodeView node_;
  PathTextStyle style_;
};

}  // namespace
}  // namespace node_forms

// An empty path gives an empty text, which DevPathParseText refuses to read back.
Result<String> DevPathRenderText(DeviceNodes path, PathTextStyle style) {
  String text;
  for (const DeviceNodeView node : path) {
    const bool is_separator = node.Is(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE);
    // The slash goes in before the node is written, so a node whose form has no text still leaves
    // its slash behind.
    if (!text.empty() && !is_separator && !text.View().ends_with(',')) TRY(text.Append(u'/'));
    TRY(node_forms::NodeWriter(text, node, style).Write());
  }
  return text;
}

// Adds no slash, as there is no neighbour. An instance end on its own is just ",".
Result<String> DevNodeRenderText(DeviceNodeView node, PathTextStyle style) {
  String text;
  TRY(node_forms::NodeWriter(text, node, style).Write());
  return text;
}
