/*
 * Builds the console's parts at power-on, drops them at power-off and moves text and keys between
 * them meanwhile. Poll and OnIdle flush the output before they turn to the input, and do nothing
 * while the power is off.
 */
#include "board/devices/console/console.h"

#include "board/devices/console/plain_display.h"
#include "board/devices/console/raw_terminal.h"
#include "board/devices/console/serial_port.h"
#include "board/devices/console/terminal_display.h"
#include "board/devices/console/terminal_driver.h"
#include "board/devices/console/text_input.h"
#include "board/devices/console/text_output.h"
#include "lib/base/tables.h"

namespace board {

// The order of the members matters: the display is chosen by `terminal`, and the output, port and
// driver each refer to members above them. Destruction runs the other way, so the driver goes
// first and the terminal last.
struct Console::Hardware {
  Hardware(Keyboard& keyboard, int input_descriptor, int output_descriptor)
      : terminal(isatty(input_descriptor) && isatty(output_descriptor)
                     ? std::make_unique<RawTerminal>(input_descriptor, output_descriptor)
                     : nullptr),
        display(terminal ? std::unique_ptr<Display>(std::make_unique<TerminalDisplay>(output_descriptor))
                         : std::make_unique<PlainDisplay>(output_descriptor)),
        input(keyboard, terminal ? TextInput::Pace::kLive : TextInput::Pace::kScripted) {}

  std::unique_ptr<RawTerminal> terminal;
  std::unique_ptr<Display> display;
  TextInput input;
  TextOutput output{*display};
  SerialPort port{*input.protocol(), *output.protocol()};
  TerminalDriver driver{port, input, output};
};

// The keyboard stays outside Hardware, so bytes it has read but not handed out outlast a power
// cycle.
Console::Console(int input, int output) : input_(input), output_(output), keyboard_(input) {}

// Defaulted here because unique_ptr can delete Hardware only where the type is complete.
Console::~Console() = default;

void Console::PowerOn() {
  hardware_ = std::make_unique<Hardware>(keyboard_, input_, output_);
  // A driver may print before any console has been connected.
  gST->ConIn = hardware_->input.protocol();
  gST->ConOut = gST->StdErr = hardware_->output.protocol();
}

void Console::PowerOff() {
  // Pending text must go out while the display still exists.
  Flush();
  hardware_.reset();
}

void Console::Poll() {
  if (!hardware_) return;
  Flush();
  hardware_->input.StrikeTypedKeys();
}

void Console::OnIdle(Idle& idle) {
  if (!hardware_) return;
  Flush();
  hardware_->input.OnIdle(idle);
}

void Console::Flush() {
  if (!hardware_) return;
  if (hardware_->output.TakeActivity()) hardware_->input.NoteOtherWork();
  hardware_->display->Flush();
}

}  // namespace board
