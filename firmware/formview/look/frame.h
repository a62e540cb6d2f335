// What surrounds a form's statements: the title or the front page's banner, the key help and the status bar.
#pragma once

#include "formview/look/screen.h"
#include "uefi/form_display.h"

namespace formview {

enum class FormClass { kSetup, kFrontPage };

// These three describe the last frame that was drawn. Before the first, the area is empty.
extern constinit Area gDisplayScreen;
extern constinit INTN gFooterRows;
extern constinit FormClass gFormClass;

inline constexpr INTN kHotKeysPerRow = 3;

// Gives the area for the statements. EFI_INVALID_PARAMETER if the form names a screen area that won't do.
Result<Area> DrawPageFrame(const DisplayFormData& form);
// Clears the console, and makes the next frame start afresh.
void ClearFormDisplay();

enum class StatusMark { kInputError, kConfigurationChanged };
void SetStatusBar(StatusMark mark, bool is_on);

// Tells the keys for the highlighted statement, which may be null, or for its editor.
void UpdateKeyHelp(const DisplayFormData& form, const DisplayStatement* statement, bool is_editing);

// Whether Escape leaves the form.
inline bool AllowFormExit() { return gFormClass != FormClass::kFrontPage; }
// The timer delay after which a form closes by itself; 0 for never.
constexpr UINT64 GetFormExitTimeout(const DisplayFormData& /*form*/) { return 0; }

}  // namespace formview
