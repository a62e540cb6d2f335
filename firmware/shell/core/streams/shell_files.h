// The files that are on no volume: the console's three streams, "NUL", variables, pipes, and the ASCII converter.
#pragma once

#include "lib/base/string.h"
#include "lib/services/file.h"
#include "lib/shell/line_reader.h"
#include "lib/shell/replace.h"

namespace shell {

// These four last as long as the image; closing them does nothing.
// Reading standard input runs the line editor. It alone of the shell's files answers a read of no bytes with
// EFI_BUFFER_TOO_SMALL, and it reports EFI_END_OF_FILE when the console is a file that has run out.
EFI_FILE_PROTOCOL* ShellStdInFile();
EFI_FILE_PROTOCOL* ShellStdOutFile();
EFI_FILE_PROTOCOL* ShellStdErrFile();
EFI_FILE_PROTOCOL* ShellNulFile();

// A shell variable as a file: reading gives its value once, writing appends to it.
Result<File> ShellVariableFileCreate(TextView name);

// The buffer of a pipe. It takes UCS-2 text and holds it in the given encoding, UCS-2 behind a byte-order mark.
Result<File> ShellMemoryFileCreate(TextEncoding encoding);

// The output of a redirection, which changes its file only by whole output. Replacing, it gathers beside the file and
// takes its place at the finish (replace.h); appending, what could not all be written is taken off again.
Result<File> ShellReplacingFileCreate(FileReplacement replacement);
// `size` is the appended file's as it was opened.
Result<File> ShellAppendingFileCreate(ShellFile file, UINT64 size);
// Of one of these two files: the first failure of a write, or of putting the output in place. After a failure the
// file is as it was.
Result<void> ShellOutputFileFinish(EFI_FILE_PROTOCOL* file);
// Leaves the file as it was.
void ShellOutputFileDiscard(EFI_FILE_PROTOCOL* file);

// UCS-2 text over a file of ASCII bytes. The wrapper closes that file, through the shell protocol; so does a failure.
Result<File> ShellAsciiFileCreate(File wrapped);

}  // namespace shell
