// Text consoles, graphics outputs and the data of displays.

#include "lib/base/bytes.h"
#include "lib/shell/text.h"
#include "shell/core/state/hex_dump.h"
#include "shell/dumps/long_forms.h"
#include "uefi/console.h"
#include "uefi/graphics.h"

namespace shell::dumps {
namespace {

Result<String> HandleParsingPixelFormatName(EFI_GRAPHICS_PIXEL_FORMAT format) {
  static constexpr const CHAR8* kNames[] = {"PixelRedGreenBlueReserved8BitPerColor",
                                            "PixelBlueGreenRedReserved8BitPerColor", "PixelBitMask", "PixelBltOnly",
                                            "PixelFormatMax"};
  return format < std::size(kNames) ? Format(u"%a", kNames[format]) : Format(u"0x%x", format);
}

template <typename Protocol>
Result<void> DumpEdid(String& text, EFI_HANDLE handle, EFI_STRING_ID size_message, EFI_STRING_ID data_message) {
  constexpr UINTN kIndent = 7;
  const Protocol& edid = *TRY(InstanceOn<Protocol>(handle));
  TRY(AppendMessage(text, size_message, edid.SizeOfEdid));
  if (edid.SizeOfEdid == 0 || edid.Edid == nullptr) return {};
  TRY(AppendMessage(text, data_message));
  String lines;
  TRY(ShellCommandHexDumpToString(lines, kIndent, 0, BytesAt(edid.Edid, edid.SizeOfEdid)));
  // The bytes may spell a colour escape, so each percent sign is parted from what follows by one that does nothing.
  return text.Append(TRY(ShellLibReplaceText(lines, u"%", u"%%N")));
}

}  // namespace

Result<void> DumpTextOutput(String& text, EFI_HANDLE handle) {
  auto* console = TRY(InstanceOn<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(handle));
  if (console->Mode == nullptr) return Error(EFI_UNSUPPORTED);
  TRY(AppendMessage(text, msg::kTextOutput, console, console->Mode->Attribute));
  for (INT32 mode = 0; mode < console->Mode->MaxMode; ++mode) {
    UINTN columns = 0;
    UINTN rows = 0;
    if (EFI_ERROR(console->QueryMode(console, static_cast<UINTN>(mode), &columns, &rows))) columns = rows = ~UINTN{0};
    TRY(AppendMessage(text, msg::kTextMode, mode == console->Mode->Mode ? u'*' : u' ', mode, columns, rows));
  }
  return {};
}

Result<void> DumpGraphicsOutput(String& text, EFI_HANDLE handle) {
  auto* output = TRY(InstanceOn<EFI_GRAPHICS_OUTPUT_PROTOCOL>(handle));
  if (output->Mode == nullptr || output->Mode->Info == nullptr) return Error(EFI_UNSUPPORTED);
  const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode = *output->Mode;
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info = *mode.Info;
  const EFI_PIXEL_BITMASK masks = info.PixelFormat == PixelBitMask ? info.PixelInformation : EFI_PIXEL_BITMASK{};
  const String format = TRY(HandleParsingPixelFormatName(info.PixelFormat));
  TRY(AppendMessage(text, msg::kGraphics, mode.MaxMode, mode.Mode, mode.FrameBufferBase, mode.FrameBufferSize,
                    mode.SizeOfInfo, info.Version, info.HorizontalResolution, info.VerticalResolution, format,
                    info.PixelsPerScanLine, masks.RedMask, masks.GreenMask, masks.BlueMask));
  TRY(AppendMessage(text, msg::kResolutions));
  for (UINT32 number = 0; number < mode.MaxMode; ++number) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* answer = nullptr;
    if (EFI_ERROR(output->QueryMode(output, number, &size, &answer))) continue;
    const Owned<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> other(answer);
    if (!other || size < sizeof(*other)) continue;
    TRY(AppendMessage(text, msg::kResolution, number, other->HorizontalResolution, other->VerticalResolution));
  }
  return {};
}

Result<void> DumpEdidDiscovered(String& text, EFI_HANDLE handle) {
  return DumpEdid<EFI_EDID_DISCOVERED_PROTOCOL>(text, handle, msg::kDiscoveredSize, msg::kDiscoveredData);
}

Result<void> DumpEdidActive(String& text, EFI_HANDLE handle) {
  return DumpEdid<EFI_EDID_ACTIVE_PROTOCOL>(text, handle, msg::kActiveSize, msg::kActiveData);
}

}  // namespace shell::dumps
