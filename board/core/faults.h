// Processor faults: a store to the UART is emulated, and anything else is reported with the image and the offset.
#pragma once

namespace board {

// Installs the signal handlers, once.
void CatchFaults();

}  // namespace board
