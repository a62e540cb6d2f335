// A command line as the argument vector of the shell parameters protocol.
#pragma once

#include "lib/base/scope.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "uefi/shell.h"

namespace shell {

// Owns the words and the array that points to them.
class ArgumentVector {
 public:
  // The words lose their quotes and carets. EFI_INVALID_PARAMETER for a quote that is never closed.
  static Result<ArgumentVector> Split(TextView line);

  // The pointers hold while this vector lives, moved or not.
  CHAR16** Argv() { return pointers_.data(); }
  UINTN Argc() const { return pointers_.size(); }

 private:
  String words_;  // each with its terminator
  Vector<CHAR16*> pointers_;
};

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
