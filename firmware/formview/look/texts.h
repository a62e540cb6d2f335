// Strings of forms, and the display's own.
#pragma once

#include "lib/hii/packages.h"
#include "lib/hii/strings.h"

namespace formview {

// A string in the platform's language, or "!" where the list has none with that id.
Result<String> FetchHiiString(EFI_STRING_ID id, EFI_HII_HANDLE handle);

// A package of the image's own. Its strings are fetched once, so that telling the user something can't fail.
class StringTable {
 public:
  Result<void> Load(const EFI_GUID& list, ByteSpan packages, EFI_STRING_ID last_id);

  const String& operator[](EFI_STRING_ID id) const { return strings_[id]; }
  EFI_HII_HANDLE Handle() const { return registration_; }

 private:
  HiiRegistration registration_;
  Vector<String> strings_;
};

extern constinit StringTable gLookTexts;

Result<void> DisplayLibConstructor();
void DisplayLibDestructor();

}  // namespace formview
