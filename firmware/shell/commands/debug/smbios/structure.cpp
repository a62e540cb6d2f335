// Prints a structure by its rows, and the fields that no row can describe.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"
#include "shell/commands/debug/smbios/layouts.h"
#include "shell/core/state/hex_dump.h"

namespace shell::debug1::smbios {
namespace {

// A string may spell a colour escape, so it is written and not printed.
Result<void> WriteLine(AsciiView text) { return ShellLibWriteStdOut(TRY(Format(u"%a\n", text))); }

Result<void> WriteBareString(const Structure& structure, size_t number) {
  return WriteLine(structure.SmbiosStringAt(number).value_or("<null string>"));
}

// The field is there.
Result<void> PrintField(const Printer& out, const Structure& structure, const Field& field, size_t offset) {
  const auto value = [&] { return structure.NumberOrZero(offset, field.size); };
  switch (field.form) {
    case Field::Form::kString:
      ShellLibPrint(u"%a: ", field.name);
      return WriteLine(structure.SmbiosStringAt(value()).value_or(""));
    case Field::Form::kDecimal: return ShellLibPrint(u"%a: %ld\n", field.name, value());
    case Field::Form::kHex: return ShellLibPrint(u"%a: 0x%lx\n", field.name, value());
    case Field::Form::kDump:
      out.Print(msg::kSmbiosDumpField, field.name, field.size);
      return ShellCommandHexDump(0, 0, structure.Formatted().subspan(offset, field.size));
    case Field::Form::kDecoded: (*field.decoder)(out, static_cast<UINT32>(value())); return {};
    case Field::Form::kCustom: return field.routine(out, structure);
    default: return {};
  }
}

// A list of entries that begins at `first`. It has as many as are stated, or as fit if they are fewer.
struct List {
  List(const Structure& structure, size_t first, size_t entry_size, size_t stated = SIZE_MAX)
      : first(first), entry_size(entry_size) {
    while (count < stated && Entry(count + 1) <= structure.Formatted().size()) ++count;
  }

  size_t Entry(size_t index) const { return first + index * entry_size; }

  size_t first;
  size_t entry_size;
  size_t count = 0;
};

constexpr size_t kControllerSlots = 0x0E;

}  // namespace

Result<void> PrintFields(const Printer& out, const Structure& structure, std::span<const Field> fields, size_t base) {
  for (const Field& field : fields) {
    if (field.form == Field::Form::kSince && out.version < field.version) break;
    if (base + field.offset + field.size > structure.Formatted().size()) continue;
    if (field.message != 0) out.Print(field.message);
    TRY(PrintField(out, structure, field, base + field.offset));
  }
  return {};
}

Result<void> PrintStructure(const Printer& out, const Structure& structure) {
  if (out.level == SHOW_NONE) return {};
  kPrintStructureType({out.call, SHOW_DETAIL, out.version}, structure.Type());
  out.Print(msg::kSmbiosFormattedLength, structure.Formatted().size());
  out.Print(msg::kSmbiosStructureHandle, structure.Handle());
  if (out.level == SHOW_OUTLINE) return {};
  return PrintFields(out, structure, FieldsOfType(structure.Type()));
}

Result<void> PrintBiosSize(const Printer& out, const Structure& structure) {
  constexpr UINT32 kBlockKilobytes = 64;
  if (const auto last_block = structure.Number(0x09))
    out.Print(msg::kSmbiosBiosSize, (*last_block + 1) * kBlockKilobytes);
  return {};
}

Result<void> PrintEitherFamily(const Printer& out, const Structure& structure) {
  constexpr UINT8 kSeeWideFamily = 0xFE;
  const auto family = structure.Number(0x06);
  const auto wide_family = structure.Number(0x28, kWord);
  if (family == kSeeWideFamily && wide_family && out.version >= Version(2, 6)) {
    kPrintProcessorFamily2(out, *wide_family);
  } else if (family) {
    kPrintProcessorFamily(out, *family);
  }
  return {};
}

Result<void> PrintControllerCapacity(const Printer& out, const Structure& structure) {
  if (const auto slots = structure.Number(kControllerSlots))
    PrintMaxModuleSize(out, structure.NumberOrZero(0x08), *slots);
  return {};
}

Result<void> PrintControlledHandles(const Printer& out, const Structure& structure) {
  const auto slots = structure.Number(kControllerSlots);
  if (!slots) return {};
  const List handles(structure, kControllerSlots + 1, kWord, *slots);
  out.Print(msg::kSmbiosControlledCount, *slots);
  if (out.level > SHOW_NORMAL && handles.count != 0) {
    out.Print(msg::kSmbiosControlledList);
    for (size_t i = 0; i < handles.count; ++i)
      out.Print(msg::kSmbiosControlledHandle, i + 1, structure.NumberOrZero(handles.Entry(i), kWord));
  }
  if (const auto enabled = structure.Number(handles.Entry(*slots))) kPrintErrorCorrectingCapability(out, *enabled);
  return {};
}

Result<void> PrintSlotIdentity(const Printer& out, const Structure& structure) {
  if (const auto id = structure.Number(0x09, kWord)) PrintSlotId(out, *id, structure.NumberOrZero(0x05));
  return {};
}

Result<void> PrintOnboardDevices(const Printer& out, const Structure& structure) {
  const List devices(structure, 0x04, 2);
  for (size_t i = 0; i < devices.count; ++i) {
    kPrintOnboardDeviceType(out, structure.NumberOrZero(devices.Entry(i)));
    out.Print(msg::kSmbiosDescriptionString);
    TRY(WriteBareString(structure, structure.NumberOrZero(devices.Entry(i) + 1)));
  }
  return {};
}

Result<void> PrintCountedStrings(const Printer& /*out*/, const Structure& structure) {
  const size_t count = structure.NumberOrZero(0x04);
  for (size_t number = 1; number <= count; ++number) TRY(WriteBareString(structure, number));
  return {};
}

Result<void> PrintGroupItems(const Printer& /*out*/, const Structure& structure) {
  const List items(structure, 0x05, 3);
  for (size_t i = 0; i < items.count; ++i) {
    ShellLibPrint(u"ItemType %d: %d\n", i + 1, structure.NumberOrZero(items.Entry(i)));
    ShellLibPrint(u"ItemHandle %d: %d\n", i + 1, structure.NumberOrZero(items.Entry(i) + 1, kWord));
  }
  return {};
}

Result<void> PrintChannelDevices(const Printer& out, const Structure& structure) {
  const List devices(structure, 0x07, 3, structure.NumberOrZero(0x06));
  for (size_t i = 0; i < devices.count; ++i) {
    out.Print(msg::kSmbiosChannelDevice, i + 1);
    out.Print(msg::kSmbiosDeviceLoad, structure.NumberOrZero(devices.Entry(i)));
    out.Print(msg::kSmbiosDeviceHandle, structure.NumberOrZero(devices.Entry(i) + 1, kWord));
  }
  return {};
}

Result<void> PrintAdditionalEntries(const Printer& out, const Structure& structure) {
  constexpr UINT8 kValueOffset = 5;
  size_t entry = 0x05;
  for (size_t left = structure.NumberOrZero(0x04); left > 0; --left) {
    const size_t length = structure.NumberOrZero(entry);
    if (length < kValueOffset || entry + length > structure.Formatted().size()) break;
    out.Print(msg::kSmbiosEntryLength, length);
    out.Print(msg::kSmbiosReferencedHandle, structure.NumberOrZero(entry + 1, kWord));
    out.Print(msg::kSmbiosReferencedOffset, structure.NumberOrZero(entry + 3));
    const Field fields[] = {Text("String", 4), Dump("Value", kValueOffset, length - kValueOffset)};
    TRY(PrintFields(out, structure, fields, entry));
    entry += length;
  }
  return {};
}

Result<void> PrintDeviceEnabled(const Printer& /*out*/, const Structure& structure) {
  const auto type = structure.Number(0x05);
  if (type) ShellLibPrint(BitsOf(*type, 7, 7) != 0 ? u"Device Enabled\n" : u"Device Disabled\n");
  return {};
}

}  // namespace shell::debug1::smbios
