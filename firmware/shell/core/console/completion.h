// The file names that could finish the last word of a line.
#pragma once

#include "lib/base/string.h"
#include "lib/base/vector.h"

namespace shell {

class Completion {
 public:
  // EFI_NOT_FOUND when there is none. After "cd", only directories count.
  static Result<Completion> Find(TextView line);

  // Where in the line a name goes: behind the word's mapping and directories.
  size_t NameStart() const { return name_start_; }
  // Each name in turn, round and round; in quotes if it holds a blank.
  TextView Next() { return names_[shown_++ % names_.size()]; }

 private:
  Vector<String> names_;
  size_t name_start_ = 0;
  size_t shown_ = 0;
};

}  // namespace shell
