// A command line as the argument vector of the shell parameters protocol.
#pragma once

#include "lib/base/pool.h"
#include "lib/base/scope.h"
#include "lib/base/string.h"
#include "uefi/shell.h"

namespace shell {

// Owns the words and the array that points to them.
class ArgumentVector {
 public:
  // The pointers hold while this vector lives, moved or not.
  CHAR16** Argv() { return count_ > 0 ? block_.Get() : nullptr; }
  UINTN Argc() const { return count_; }

 private:
  friend Result<void> ShellParamsSplitCommandLineInto(ArgumentVector& arguments, TextView line);

  Owned<CHAR16*> block_;   // the array, and behind it the words
  size_t block_size_ = 0;  // in bytes
  size_t count_ = 0;
};

// The words lose their quotes and carets. EFI_INVALID_PARAMETER for a quote that is never closed.
Result<ArgumentVector> ShellParamsSplitCommandLine(TextView line);
// The same into `arguments`, whose block serves again when it is large enough, so that a line run again needs no new
// one. After a failure it holds no words.
Result<void> ShellParamsSplitCommandLineInto(ArgumentVector& arguments, TextView line);

// Lends a command's words to a parameters instance for a scope.
class ScopedArguments {
 public:
  ScopedArguments(EFI_SHELL_PARAMETERS_PROTOCOL& parameters, ArgumentVector& arguments)
      : argv_(parameters.Argv, arguments.Argv()), argc_(parameters.Argc, arguments.Argc()) {}

 private:
  ScopedValue<CHAR16**> argv_;
  ScopedValue<UINTN> argc_;
};

}  // namespace shell
