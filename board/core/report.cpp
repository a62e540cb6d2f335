#include "board/core/report.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "board/core/account.h"

namespace board {
namespace {

constexpr size_t kMostKeptReports = 100;

std::function<void(std::string_view)> log_sink;
std::vector<std::string> misuse_reports;
bool holding = false;
std::string held_text;

}  // namespace

void ReportMisuse(std::string_view problem) {
  const std::string report = std::string(problem) + " (" + DescribeAddress(CallingAddress()) + ")";
  WriteDebugLog("board: misuse: " + report + "\n");
  if (misuse_reports.size() < kMostKeptReports) misuse_reports.push_back(report);
}

std::vector<std::string> TakeMisuseReports() { return std::exchange(misuse_reports, {}); }

void WriteDebugLog(std::string_view text) {
  if (log_sink) {
    log_sink(text);
  } else if (holding) {
    held_text += text;
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

void SetDebugLogSink(std::function<void(std::string_view)> sink) { log_sink = std::move(sink); }

void HoldDebugLog(bool hold) {
  holding = hold && isatty(STDERR_FILENO) != 0;
  if (!holding && !held_text.empty()) WriteDebugLog(std::exchange(held_text, {}));
}

}  // namespace board
