// Consoles whose other end is a file, for programs that use the system table and not the standard handles.
#pragma once

#include "lib/services/file.h"
#include "uefi/console.h"

namespace shell {

// A console protocol and the handle that it is installed on, as the system table holds them.
template <typename Protocol>
struct ConsoleDevice {
  Protocol* protocol = nullptr;
  EFI_HANDLE handle = nullptr;
};
using ConsoleInput = ConsoleDevice<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>;
using ConsoleOutput = ConsoleDevice<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>;

// The file reads and takes UCS-2 text, and must outlive its console. The system table is the caller's to change.

Result<ConsoleInput> ShellFileConInCreate(FileRef file);
void ShellFileConInClose(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* console);

// Its modes are those of the console that it stands in for.
Result<ConsoleOutput> ShellFileConOutCreate(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* real_console);
void ShellFileConOutClose(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console);

}  // namespace shell
