// The conditions of "if": statements between "and" and "or", taken from left to right, and ended by "then".
#pragma once

#include "lib/shell/command.h"

namespace shell::level1 {

// Of the words behind "if". A statement that cannot change the outcome is not looked at. A failure has been announced.
Result<bool> EvaluateCondition(Invocation& call);

}  // namespace shell::level1
