/*
 * Switches the console between the mode found at boot and the one configured for setup.
 * RecordConsoleModes has to run first, while the boot mode is still active, since
 * SwitchConsoleMode only picks one of the two recorded targets. A change of resolution restarts
 * the text consoles, whereas at an unchanged resolution only the text mode is set.
 */
#include "bootvane/devices/console_mode.h"

#include "bootvane/devices/consoles.h"
#include "bootvane/settings.h"
#include "lib/services/protocol.h"
#include "uefi/graphics.h"

namespace bootvane {
namespace {

using Graphics = EFI_GRAPHICS_OUTPUT_PROTOCOL;
using Text = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

struct Size {
  UINT32 across = 0;
  UINT32 down = 0;

  bool operator==(const Size&) const = default;
};

struct ConsoleMode {
  Size pixels;
  Size characters;
};

// Sizes are kept rather than mode numbers, and the number is searched for at each switch.
constinit ConsoleMode gBootMode;
constinit ConsoleMode gSetupMode;

Size Resolution(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& mode) {
  return {mode.HorizontalResolution, mode.VerticalResolution};
}

// QueryMode allocates the description, and the owner frees it on return. An empty result equals no
// Size, so callers that compare simply pass over a mode that can't be queried.
std::optional<Size> SizeOfMode(Graphics& graphics, UINT32 number) {
  Owned<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> mode;
  UINTN size = 0;
  if (EFI_ERROR(graphics.QueryMode(&graphics, number, &size, mode.Out()))) return std::nullopt;
  return Resolution(*mode);
}

std::optional<Size> SizeOfMode(Text& text, INT32 number) {
  UINTN columns = 0;
  UINTN rows = 0;
  if (EFI_ERROR(text.QueryMode(&text, static_cast<UINTN>(number), &columns, &rows))) return std::nullopt;
  return Size{static_cast<UINT32>(columns), static_cast<UINT32>(rows)};
}

void StoreTextSize(Size characters) {
  PcdBootTextColumns = characters.across;
  PcdBootTextRows = characters.down;
}

Result<void> SwitchTextMode(Text& text, Size characters) {
  // An output whose mode was never set has the number -1, which turns into a huge one in the
  // query; that is refused, and the search below goes on.
  if (SizeOfMode(text, text.Mode->Mode) == characters) return {};
  for (INT32 number = 0; number < text.Mode->MaxMode; ++number) {
    if (SizeOfMode(text, number) != characters) continue;
    TRY(text.SetMode(&text, static_cast<UINTN>(number)));
    // Stored only after the mode was really set, so a failure leaves the settings as they were.
    StoreTextSize(characters);
    return {};
  }
  return Error(EFI_UNSUPPORTED);
}

// Text consoles take their size from the graphics mode when they start, and may come back as other interfaces.
void ReconnectTextConsoles() {
  // The list is taken before the first disconnection, because a stopped console no longer carries
  // the protocol and could not be found for reconnection.
  const Vector<EFI_HANDLE> consoles = HandlesWith(Text::kGuid).ValueOr({});
  for (EFI_HANDLE console : consoles) gBS->DisconnectController(console, nullptr, nullptr);
  for (EFI_HANDLE console : consoles) gBS->ConnectController(console, nullptr, nullptr, true);
  // The system table may still point at interfaces that went away with the old drivers.
  BindSystemTableConsoles();
}

}  // namespace

void RecordConsoleModes() {
  if (const auto* graphics = FindProtocol<Graphics>(gST->ConsoleOutHandle)) {
    gBootMode.pixels = Resolution(*graphics->Mode->Info);
  }
  if (auto* text = FindProtocol<Text>(gST->ConsoleOutHandle)) {
    // A size that can't be read is noted as 0 by 0.
    gBootMode.characters = SizeOfMode(*text, text->Mode->Mode).value_or(Size());
  }
  gSetupMode = {{PcdSetupHorizontalPixels, PcdSetupVerticalPixels}, {PcdSetupTextColumns, PcdSetupTextRows}};
}

Result<void> SwitchConsoleMode(ConsoleUse use) {
  auto* graphics = FindProtocol<Graphics>(gST->ConsoleOutHandle);
  auto* text = FindProtocol<Text>(gST->ConsoleOutHandle);
  if (graphics == nullptr || text == nullptr) return Error(EFI_UNSUPPORTED);

  const ConsoleMode& target = use == ConsoleUse::kSetup ? gSetupMode : gBootMode;
  for (UINT32 number = 0; number < graphics->Mode->MaxMode; ++number) {
    if (SizeOfMode(*graphics, number) != target.pixels) continue;
    // With the right resolution already active, the graphics mode is left alone and no console has
    // to restart.
    if (Resolution(*graphics->Mode->Info) == target.pixels) return SwitchTextMode(*text, target.characters);
    // Another mode may have the same size, so a failure moves on to the next number.
    if (EFI_ERROR(graphics->SetMode(graphics, number))) continue;
    PcdBootHorizontalPixels = target.pixels.across;
    PcdBootVerticalPixels = target.pixels.down;
    // The sizes have to be stored before the reconnection, so that they are in place when the
    // consoles start.
    StoreTextSize(target.characters);
    // Either interface found above may be gone after this, so neither is used again.
    ReconnectTextConsoles();
    return {};
  }
  return Error(EFI_UNSUPPORTED);
}

}  // namespace bootvane
