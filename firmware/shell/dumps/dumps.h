// Protocol instances in words, as dh and unload show them.
#pragma once

#include "lib/base/string.h"

namespace shell {

// A text with colour escapes, short or long. It fails for a protocol that has no such text, for a handle that lacks the
// protocol, and for an instance that does not answer.
Result<String> HandleParsingDumpProtocol(EFI_HANDLE handle, const EFI_GUID& protocol, bool verbose);

// Removes the string package that the first long text installed.
void ReleaseDumpStrings();

}  // namespace shell
