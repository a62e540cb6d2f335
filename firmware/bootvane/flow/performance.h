// How long the boot took, in a record that the operating system finds through the variable PerfDataMemAddr.
#pragma once

#include "lib/base/string.h"

namespace bootvane {

struct PERF_BOOT_HEADER {
  UINT8 reserved[1624];
  UINT64 ticks_per_millisecond;
  // From the counter's start until the record was written.
  UINT64 elapsed_ticks;
  UINT32 record_count;
  UINT32 signature;
};
static_assert(sizeof(PERF_BOOT_HEADER) == 1648);

struct PERF_BOOT_RECORD {
  CHAR8 name[28];
  UINT32 milliseconds;
};

struct PerformancePages {
  static constexpr size_t kSize = 16384;
  static constexpr UINT32 kSignature = 0x66726550;  // "Perf"

  PERF_BOOT_HEADER header;
  PERF_BOOT_RECORD records[(kSize - sizeof(PERF_BOOT_HEADER)) / sizeof(PERF_BOOT_RECORD)];
};

// Ends the measurement of the drivers' phase, begins the boot manager's, and reserves and publishes the pages.
void StartMeasuringBoot();

// Ends the boot manager's measurement and fills the pages. For the last moment before a loader starts.
void WriteBootPerformanceData();

// A symbol file's name without its folders and its extension.
AsciiView PdbBaseName(AsciiView file);

// Measures a step of the boot manager until the end of the scope.
class [[nodiscard]] Measured {
 public:
  explicit Measured(const CHAR8* token);
  Measured(const Measured&) = delete;
  Measured& operator=(const Measured&) = delete;
  ~Measured();

 private:
  const CHAR8* token_;
};

}  // namespace bootvane
