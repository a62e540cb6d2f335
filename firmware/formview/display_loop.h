// Shows one form, and lets the user move about in it until there is something for the browser to do.
#pragma once

#include "formview/look/screen.h"
#include "uefi/form_display.h"

namespace formview {

// Gives the browser's `blank_answer` with what the user did filled in.
Result<DisplayUserInput> RunFormDisplayLoop(DisplayFormData& form, const Area& statement_area,
                                            const DisplayUserInput& blank_answer);

}  // namespace formview
