// The debug port of unit tests and fuzz targets: messages are kept, and a failed assertion prints them and aborts.
#pragma once

#include <string>

// The latest output since the previous call.
std::string TakeDebugOutput();
