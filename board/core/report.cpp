/*
 * Routes debug text and collects misuse reports. WriteDebugLog prefers a sink, then the held text,
 * then standard error; ReportMisuse logs through it and also keeps a copy until TakeMisuseReports
 * empties the list.
 */
#include "board/core/report.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "board/core/account.h"

namespace board {
namespace {

constexpr size_t kMostKeptReports = 100;

std::function<void(std::string_view)> log_sink;
std::vector<std::string> gMisuseReports;
bool gHolding = false;
std::string gHeldText;

}  // namespace

void ReportMisuse(std::string_view problem) {
  const std::string report = std::string(problem) + " (" + DescribeAddress(CallingAddress()) + ")";
  WriteDebugLog("board: misuse: " + report + "\n");
  // Once 100 reports are kept, further ones reach only the log.
  if (gMisuseReports.size() < kMostKeptReports) gMisuseReports.push_back(report);
}

std::vector<std::string> TakeMisuseReports() { return std::exchange(gMisuseReports, {}); }

void WriteDebugLog(std::string_view text) {
  if (log_sink) {
    log_sink(text);
  } else if (gHolding) {
    gHeldText += text;
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

void SetDebugLogSink(std::function<void(std::string_view)> sink) { log_sink = std::move(sink); }

void HoldDebugLog(bool hold) {
  gHolding = hold && isatty(STDERR_FILENO) != 0;
  // gHolding is already false here, so the text goes out instead of being appended to gHeldText
  // again.
  if (!gHolding && !gHeldText.empty()) WriteDebugLog(std::exchange(gHeldText, {}));
}

}  // namespace board
