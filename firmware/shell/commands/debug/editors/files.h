// Naming, loading and saving the files of both editors.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/shell/replace.h"
#include "shell/commands/debug/editors/bars.h"

namespace shell::debug1::editors {

bool EditFileNameAllowed(TextView name);

// The first of NewFile0, NewFile1 and so on that is not in the current directory.
Result<String> FirstFreeNewFileName(TextView extension);

struct WholeFile {
  Bytes contents;
  bool exists = false;
  bool is_read_only = false;
};

// A missing file is an empty one, provided that it could be created. EFI_INVALID_PARAMETER for a directory,
// EFI_LOAD_ERROR for a file that opens but cannot be read.
Result<WholeFile> LoadWholeFile(TextView name);

// Gives a file the contents that `write` produces; it keeps its attributes. A failure leaves the old file as it was
// and has been reported. It is always EFI_LOAD_ERROR, because running out of memory would end the editor unsaved.
Result<void> SaveWholeFile(TextView name, StatusBar& status, FunctionRef<Result<void>(FileRef)> write);

}  // namespace shell::debug1::editors
