// The fixture of the boot flow's tests: the board's core and HII services, and doubles of what the board lacks.
#pragma once

#include <list>

#include "bootvane/text/language.h"
#include "lib/base/format.h"
#include "lib/device_path/text.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "tests/support/hii_test.h"
#include "tests/support/variables.h"
#include "uefi/graphics.h"
#include "uefi/hii_font.h"

namespace bootvane {

using Log = std::vector<std::string>;

// The text must be a valid path, as the result is dereferenced without a check.
inline DevicePath Path(TextView text) { return *DevPathParseText(text); }

// Converts character by character, so only ASCII text comes through unchanged.
inline std::string Narrow(TextView text) { return {text.begin(), text.end()}; }

// Lets a test drive boot code against consoles that record instead of display. The doubles are
// lambdas without captures, as the protocols' plain function pointers demand, so what they share
// with a test is held in static members. A test queues strokes in `keys`, runs the code and
// compares `log`.
class BootFlowTest : public HiiTest {
 protected:
  BootFlowTest() {
    // Static members outlast a test, so both are emptied before anything can write to them.
    log = {};
    keys = {};
    EXPECT_TRUE(DxeServicesTableConstructor());
    EXPECT_TRUE(HobListConstructor());
    EXPECT_TRUE(RegisterModuleStrings());
    // Handles and interfaces are set in pairs, since the console code looks up the protocol on the
    // handle and compares it with the table's pointer.
    gST->ConsoleOutHandle = Install(text_output_);
    gST->ConsoleInHandle = Install(text_input_);
    gST->ConOut = &text_output_;
    gST->ConIn = &text_input_;
  }

  // A null handle asks for a new one. Passing an existing handle puts a further protocol on it, as
  // AddGraphics does with the console's.
  template <typename Protocol>
  static EFI_HANDLE Install(Protocol& protocol, EFI_HANDLE handle = nullptr) {
    return InstallProtocol(handle, protocol)->Release();
  }

  EFI_HANDLE AddDevice(TextView path) {
    // The protocol is the raw path itself, so its bytes must stay where they are while the handle
    // exists.
    return InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, paths_.emplace_back(Path(path)).raw())
        ->Release();
  }

  // Gives the console graphics of 800 by 600 pixels, and a font. All drawing goes to the log.
  void AddGraphics() {
    resolution = {.HorizontalResolution = 800, .VerticalResolution = 600};
    // Goes on the handle that already carries the text output, because the mode switching code
    // looks for both protocols there.
    Install(graphics, gST->ConsoleOutHandle);
    Install(font_);
  }

  // A list of hand-off blocks with these behind its first.
  void SetHobs(EFI_BOOT_MODE mode, const auto&... blocks) {
    // Each block must state its own length correctly, since a list of hand-off blocks is walked
    // from header to header by those lengths until the end marker.
    const EFI_HOB_HANDOFF_INFO_TABLE first = {.Header = {EFI_HOB_TYPE_HANDOFF, sizeof first, 0}, .BootMode = mode};
    const EFI_HOB_GENERIC_HEADER last = {EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof last, 0};
    hobs_.Clear();
    ASSERT_TRUE(AppendBytes(hobs_, first, blocks..., last));
    // Appending may move the buffer, so its address is published only once the list is complete.
    // The constructor then runs again to pick up the new list in place of the earlier one.
    gBS->InstallConfigurationTable(&HOB_LIST_GUID, hobs_.data());
    ASSERT_TRUE(HobListConstructor());
  }

  // Format takes UEFI's specifiers: %a for ASCII text and %s for CHAR16 text.
  static void Note(AsciiView format, const auto&... arguments) {
    log.emplace_back(Format(format, arguments...)->View());
  }

  // What the doubles were asked to do, and the strokes that wait to be read.
  static inline Log log;
  // Read from the front, so strokes arrive in the order in which a test appended them.
  static inline std::list<EFI_INPUT_KEY> keys;

  static inline EFI_GRAPHICS_OUTPUT_MODE_INFORMATION resolution;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE graphics_mode = {.Info = &resolution};
  // Only Blt is filled in. MaxMode stays 0 unless a test sets it, so a search through the modes
  // ends before it would call the null QueryMode.
  EFI_GRAPHICS_OUTPUT_PROTOCOL graphics = {
      .Blt = [](EFI_GRAPHICS_OUTPUT_PROTOCOL*, EFI_GRAPHICS_OUTPUT_BLT_PIXEL*,
                EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN from_x, UINTN from_y, UINTN to_x, UINTN to_y,
                UINTN width, UINTN height, UINTN) EFIAPI -> EFI_STATUS {
        constexpr AsciiView kNames[] = {"fill", "read", "draw"};
        // A fill or draw has its screen position in the "to" pair, a read in the "from" pair. The
        // sum serves all three as long as the other pair is 0: filling 30 by 40 at 10,20 logs
        // "fill 10,20 30x40".
        Note("%a %d,%d %dx%d", kNames[operation], from_x + to_x, from_y + to_y, width, height);
        return EFI_SUCCESS;
      },
      .Mode = &graphics_mode};

 private:
  using Output = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

  // Mode 0 has 80 by 25 characters, and mode 1 has 100 by 31.
  EFI_SIMPLE_TEXT_OUTPUT_MODE text_mode_ = {.MaxMode = 2};
  // The present mode starts at 0, and SetMode merely records the number. Clearing the screen and
  // showing the cursor leave no trace in the log.
  Output text_output_ = {
      .OutputString = [](Output*, const CHAR16* text) EFIAPI -> EFI_STATUS { return Note("%s", text), EFI_SUCCESS; },
      .QueryMode = [](Output*, UINTN mode, UINTN* columns, UINTN* rows) EFIAPI -> EFI_STATUS {
        std::tie(*columns, *rows) = mode == 0 ? std::pair(80U, 25U) : std::pair(100U, 31U);
        return EFI_SUCCESS;
      },
      .SetMode = [](Output* self, UINTN mode)
                     EFIAPI -> EFI_STATUS { return self->Mode->Mode = static_cast<INT32>(mode), EFI_SUCCESS; },
      .ClearScreen = [](Output*) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; },
      .EnableCursor = [](Output*, BOOLEAN) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; },
      .Mode = &text_mode_};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL text_input_ = {.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key)
                                                                     EFIAPI -> EFI_STATUS {
    // An empty queue answers as a keyboard without a pending stroke does, so code that polls goes
    // on polling.
    if (keys.empty()) return EFI_NOT_READY;
    *key = keys.front();
    keys.pop_front();
    return EFI_SUCCESS;
  }};
  // Logs position and text, and leaves the image and the row results unwritten.
  EFI_HII_FONT_PROTOCOL font_ = {
      .StringToImage = [](const EFI_HII_FONT_PROTOCOL*, EFI_HII_OUT_FLAGS, const CHAR16* text,
                          const EFI_FONT_DISPLAY_INFO*, EFI_IMAGE_OUTPUT**, UINTN x, UINTN y, EFI_HII_ROW_INFO**,
                          UINTN*, UINTN*)
                           EFIAPI -> EFI_STATUS { return Note("text %d,%d %s", x, y, text), EFI_SUCCESS; }};
  // A list, because its elements never move as more are added; installed protocols point into
  // these paths.
  std::list<DevicePath> paths_;
  Bytes hobs_;
};

}  // namespace bootvane
