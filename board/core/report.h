// What the board tells the developer: the debug UART's text, and misuse of a service.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// Writes the line "board: misuse: <problem> (<image>+<offset>)" to the debug log. The service then goes on to answer
// with an error status; any test during which this happens fails.
void ReportMisuse(std::string_view problem);

// The misuse reported since the last call.
std::vector<std::string> TakeMisuseReports();

// Appends to the debug log, which carries the UART's output and the board's reports.
void WriteDebugLog(std::string_view text);

// Sends the debug log to `sink`. An empty one stands for standard error, the default.
void SetDebugLogSink(std::function<void(std::string_view)> sink);

// A terminal holds the log while it owns the screen. If standard error is a terminal too, what is bound for it is kept
// back until the hold ends.
void HoldDebugLog(bool hold);

}  // namespace board
