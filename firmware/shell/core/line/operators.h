// The redirection operators of a command: which stream goes where.
#pragma once

#include "lib/base/string.h"
#include "shell/core/streams/shell_files.h"

namespace shell {

struct RedirectionTarget {
  enum class Kind { kNone, kFile, kVariable };

  explicit operator bool() const { return kind != Kind::kNone; }

  Kind kind = Kind::kNone;
  bool appends = false;
  TextEncoding encoding = TextEncoding::kUcs2;
  TextView name;
};

// Its texts lie in the parsed line.
struct RedirectedCommand {
  TextView command;  // all before the first operator; words behind a target are dropped
  RedirectionTarget input;
  RedirectionTarget output;
  RedirectionTarget error;
};

// An operator is a word of its own between two others. EFI_NOT_FOUND when one occurs twice; EFI_INVALID_PARAMETER when
// a stream has two, or a target has no name.
Result<RedirectedCommand> ParseRedirections(TextView line);

}  // namespace shell
