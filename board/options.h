// The board's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board {

struct VolumeOption {
  std::string directory;
  std::optional<uint64_t> size;
};

struct NetworkOption {
  std::optional<std::string> tap;  // None for the user-mode network.
  std::string tftp_folder;
};

struct Options {
  std::vector<VolumeOption> volumes;
  std::vector<std::string> disks;
  std::vector<NetworkOption> networks;
  std::string variables;
  std::string smbios;
  std::string pci;
  std::string uart;
  std::optional<std::string> shell;
  bool fast_clock = false;
  size_t fail_alloc = 0;
  size_t fail_file = 0;
  size_t kill_file = 0;

  // For tests.
  std::string images;
  std::string run;
  std::vector<std::string> drivers;
  std::string usage;
  bool trace_leaks = false;
  bool uart_as_ram = false;
  bool hii_without_forms = false;
};

// Ends the process after --help, or for a bad option.
Options ParseOptions(int count, const char* const* arguments);

}  // namespace board
