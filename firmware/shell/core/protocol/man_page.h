// The format of help pages:
//
//   .TH name 0 "Brief description."
//   .SH NAME
//   The section's lines. Lines that begin with # are comments; another .TH ends the page.
#pragma once

#include <optional>

#include "lib/base/string.h"

namespace shell {

// Section names between commas; none selects all.
using SectionList = std::optional<TextView>;

// The lines of the selected sections, each ended by CR LF. EFI_NOT_FOUND when the page is another command's or has no
// such lines.

// From a string of a package, in which the title must be spelt exactly. EFI_DEVICE_ERROR when its brief is not closed.
Result<String> ManPageBufferSections(TextView text, TextView command, SectionList sections);
// From a file's text, whose first title counts, in any letter case and spacing.
Result<String> ManPageFileSections(TextView text, TextView command, SectionList sections);

}  // namespace shell
