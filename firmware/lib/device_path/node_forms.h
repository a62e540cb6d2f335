// The text forms of device-path nodes: the one table that both conversions read. Private to this library.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "uefi/device_path.h"

namespace node_forms {

// Where a value lies, counted from the node's first byte. What runs to the node's end has width 0.
struct Place {
  UINT8 offset = 0;
  UINT8 width = 0;

  constexpr size_t end() const { return size_t{offset} + width; }
};

#define PLACE_OF(Node, Member) (::node_forms::Place{offsetof(Node, Member), sizeof(Node::Member)})

// How a field is spelt between a node's parentheses. Each is one word unless it says otherwise.
enum class Spelling : UINT8 {
  kHex,             // 0x1F; read as decimal without the prefix
  kAlwaysHex,       // 0x1F; read as hexadecimal even without the prefix
  kPaddedHex,       // 000000000000001F
  kBigEndianHex,    // 0x000000000000001F, stored with the most significant byte first
  kDecimal,         // 31
  kDecimalDefault,  // 31, or DEFAULT for 0
  kNamed,           // a word of a Vocabulary
  kGuid,
  kEisaId,  // ABC1234
  kAcpiId,  // PNP1234, or the number of any other id
  kIpv4,
  kIpv6,
  kMac,
  kEui64,      // 08-07-06-05-04-03-02-01, last byte first
  kBluetooth,  // 060504030201, last byte first
  kSsid,       // ASCII, padded with zeros

  // These run to the node's end.
  kVendorData,    // hexadecimal digits, no word if there are none; an odd last digit is a high nibble
  kRawData,       // the same, but an odd last digit is dropped
  kHexList,       // a word for each value, of which there is at least one
  kAscii,         // terminated
  kUri,           // ASCII, not terminated
  kSerialNumber,  // UCS-2, not terminated, in quotes
  kPathName,      // UCS-2, terminated; takes the whole text, commas included

  // These are several words that depend on each other.
  kExpandedAcpi,        // HID, CID, UID and their three strings
  kUidString,           // the middle one of those strings alone
  kTopology,            // SAS or SATA, location, connection, drive bay
  kIpv4Route,           // gateway and subnet mask, where the node has them
  kIpv6Route,           // prefix length and gateway, where the node has them
  kPartitionSignature,  // its kind and its value
};

struct Term {
  UINT16 value;
  std::u16string_view word;
};

// The words for the values of a field. Where two share a value, the first is the one written.
struct Vocabulary {
  std::initializer_list<Term> terms;
  std::u16string_view other_word = {};     // for a value without a term; by default its number
  std::optional<UINT16> other_value = {};  // for a word without a term; by default it is read as a number
  UINT16 mask = UINT16_MAX;                // the bits of the field that the words stand for
  bool by_initial = false;                 // only a word's first character counts
};

struct Field {
  Spelling spelling;
  Place place;
  bool displayed = true;                   // part of the short form for display too
  UINT32 default_value = 0;                // what DEFAULT is read as
  const Vocabulary* vocabulary = nullptr;  // of a named field
};

// Bytes that a form's name implies: a node must hold them to take the name, and gets them when made from it.
struct Mark {
  Place place;
  std::array<UINT8, sizeof(EFI_GUID)> bytes{};
};

// What else must hold for a node to be written in a form.
enum class When : UINT8 {
  kAlways,
  kShortcuts,
  kShortcutsAndBothFlowControls,
  kOnlyUidString,
};

struct Form {
  std::u16string_view name;  // a form without one has no parentheses either
  std::optional<UINT8> type;
  std::optional<UINT8> subtype;
  UINT8 size;  // of a node made from text, before whatever runs to its end
  std::initializer_list<Field> fields;
  Mark mark = {};
  When when = When::kAlways;
};

// A node is written in the first form that it fits. The last forms are the generic ones, which fit any node.
std::span<const Form> AllForms();

// The form of a text that has no known name.
const Form& FilePathForm();

// The bits of a SAS node's DeviceTopology.
namespace topology {
inline constexpr UINT16 kDetailMask = 0x000F;
inline constexpr UINT16 kWithoutBay = 0x0001;
inline constexpr UINT16 kWithBay = 0x0002;
inline constexpr UINT16 kSata = 0x0010;
inline constexpr UINT16 kExternal = 0x0020;
inline constexpr UINT16 kExpanded = 0x0040;
inline constexpr UINT16 kReserved = 0x0080;
inline constexpr unsigned kBayShift = 8;
}  // namespace topology

// An EISA id packs three letters of five bits each below a 16-bit product number.
namespace eisa {
inline constexpr std::array<unsigned, 3> kLetterShifts = {10, 5, 0};
inline constexpr UINT32 kLetterMask = 0x1F;
inline constexpr unsigned kProductShift = 16;
}  // namespace eisa

}  // namespace node_forms
