// The strings of a registered package list, in the user's language.
#pragma once

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "uefi/hii.h"

// The list's languages, such as "en-US;fr-FR".
Result<AsciiString> HiiSupportedLanguagesGet(EFI_HII_HANDLE handle);

// A string in the language that best serves `language`, else `PlatformLang`, else in the list's first language.
// EFI_NOT_FOUND if there is none with that id; there never is with 0.
Result<String> HiiStringGet(EFI_HII_HANDLE handle, EFI_STRING_ID id, AsciiView language = {});

// Sets a string, or for the id 0 makes a new one, in each of `languages`; by default in all of the list's own but
// those that begin with "x-UEFI". Gives the string's id.
Result<EFI_STRING_ID> HiiStringSet(EFI_HII_HANDLE handle, EFI_STRING_ID id, TextView text, AsciiView languages = {});

// The run-time strings of something that is rebuilt again and again, such as a list on a form. The database can't
// delete a string, so each rebuilding takes over the ids of the one before. A pool must not outlive its list.
class HiiStringPool {
 public:
  // Begins a rebuilding of strings of the list `handle`.
  void Rewind(EFI_HII_HANDLE handle) {
    if (handle != handle_) ids_.Clear();
    handle_ = handle;
    used_ = 0;
  }

  Result<EFI_STRING_ID> Add(TextView text);

 private:
  EFI_HII_HANDLE handle_ = nullptr;
  Vector<EFI_STRING_ID> ids_;
  size_t used_ = 0;
};
