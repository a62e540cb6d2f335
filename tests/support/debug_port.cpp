#include "tests/support/debug_port.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "lib/base/debug.h"
#include "lib/base/debug_port.h"

namespace {

constexpr size_t kKeptBytes = 4096;

std::string gOutput;

}  // namespace

// Every report needs the name, and that brings this file into the program.
const char* const gModuleName = "Test";

std::string TakeDebugOutput() { return std::exchange(gOutput, {}); }

Result<void> DebugSerialInit() { return {}; }

size_t DebugSerialWrite(AsciiView bytes) {
  gOutput += bytes;
  if (gOutput.size() > kKeptBytes) gOutput.erase(0, gOutput.size() - kKeptBytes);
  return bytes.size();
}

void LoopForever() {
  std::fputs(gOutput.c_str(), stderr);
  std::abort();
}
