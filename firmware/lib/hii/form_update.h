// Splicing opcodes into a registered form.
//
// The place is given by anchors, usually labels: the first opcode of `start` and the first opcode of `end`. The other
// opcodes of `start` replace what lies between the two; with no `end` they are inserted behind the start anchor. The
// form is looked for in the form set `form_set`, or with null in any. Where the form or an anchor is missing, the
// result is EFI_NOT_FOUND.
#pragma once

#include "lib/hii/opcodes.h"
#include "lib/hii/walker.h"

// Updates every form package of the list that has the place. On failure the list stays as it was.
Result<void> HiiFormUpdate(EFI_HII_HANDLE handle, const EFI_GUID* form_set, EFI_FORM_ID form,
                           const HII_OPCODE_BUFFER& start, const HII_OPCODE_BUFFER* end);

// An updated copy of one form package.
Result<Bytes> HiiFormPackageUpdate(const EFI_GUID* form_set, EFI_FORM_ID form, HiiPackage package,
                                   const HII_OPCODE_BUFFER& start, const HII_OPCODE_BUFFER* end);
