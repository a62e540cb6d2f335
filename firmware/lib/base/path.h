// Paths of the file protocol as text: items between backslashes, perhaps behind a volume name such as "FS0:".
#pragma once

#include "lib/base/string.h"

// Cuts the last item and keeps the backslash before it: "\a\b" and "\a\b\" both become "\a\". False when no backslash
// has an item behind it.
bool PathCutLastItem(String& path);

// Turns slashes into backslashes, merges doubled ones and resolves "." and "..", which stops at the root. A path that
// ended in such an item ends in a backslash. A relative path keeps a leading "." and every ".." that climbs above its
// start, and is "." when nothing else is left.
void PathNormalize(String& path);
