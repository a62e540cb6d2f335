// The board's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace board {

struct Options {
  std::string uart;
  std::optional<std::string> shell;
  bool fast_clock = false;
  size_t fail_alloc = 0;

  // For tests.
  std::string images;
  std::string run;
  std::vector<std::string> drivers;
  std::string usage;
  bool trace_leaks = false;
};

// Ends the process after --help, or for a bad option.
Options ParseOptions(int count, const char* const* arguments);

}  // namespace board
