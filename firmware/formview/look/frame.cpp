#include "formview/look/frame.h"

#include <algorithm>

#include "formview/look/messages.h"
#include "formview/look/records.h"
#include "formview/look/texts.h"
#include "lib/hii/walker.h"
#include "uefi/ifr_extension.h"

namespace formview {
namespace {

constexpr UINT16 kFrontPageSubclass = 2;

constexpr INTN kTitleRows = 3;
constexpr INTN kBannerRows = 6;
constexpr INTN kBannerColumns = 3;
constexpr INTN kLeastFooterRows = 4;
constexpr INTN kStatusBarRows = 1;
constexpr INTN kLeastColumns = 3;
constexpr INTN kLeastRowsAboveFooter = 11;

constexpr UINTN kFrameColour = EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE);
constexpr UINTN kBannerColour = EFI_TEXT_ATTR(EFI_BLUE, EFI_LIGHTGRAY);
constexpr UINTN kErasingColour = EFI_TEXT_ATTR(EFI_BLACK, EFI_BLACK);

constinit EFI_STRING_ID gBannerData[kBannerRows][kBannerColumns] = {};
constinit bool gClearWholeScreen = true;

Result<void> ValidateScreenArea(const DisplayFormData& form) {
  INTN hot_keys = 0;
  for ([[maybe_unused]] const DisplayHotKey& key : RecordsOf<DisplayHotKey>(form.HotKeys)) ++hot_keys;
  gFooterRows = kLeastFooterRows + hot_keys / kHotKeysPerRow;
  gDisplayScreen = WholeScreen();
  if (form.ScreenArea == nullptr) return {};

  const auto [left, right, top, bottom] = *form.ScreenArea;
  const bool is_on_screen = left < right && std::cmp_less_equal(right, gDisplayScreen.right) && top < bottom &&
                            std::cmp_less_equal(bottom, gDisplayScreen.bottom);
  if (!is_on_screen) return Error(EFI_INVALID_PARAMETER);
  const Area area = {static_cast<INTN>(left), static_cast<INTN>(right), static_cast<INTN>(top),
                     static_cast<INTN>(bottom)};
  if (area.Width() < kLeastColumns || area.Height() < gFooterRows + kLeastRowsAboveFooter) {
    return Error(EFI_INVALID_PARAMETER);
  }
  gDisplayScreen = area;
  return {};
}

void KeepBanner(const IfrBanner& banner) {
  const auto column = static_cast<UINT8>(banner.Alignment);
  if (gFormClass == FormClass::kFrontPage && banner.LineNumber < kBannerRows && column < kBannerColumns) {
    gBannerData[banner.LineNumber][column] = banner.Title;
  }
}

void ApplyExtensionOpcode(const DisplayStatement& statement) {
  const Result<IfrOpcodes> opcodes = IfrOpcodes::Parse(OpcodeBytes(*statement.OpCode));
  if (!opcodes) return;
  for (const IfrOpcode opcode : *opcodes) {
    if (opcode.IsFormSet(FRONT_PAGE_FORMSET_GUID) || opcode.IsFormSetOfClass(FRONT_PAGE_FORMSET_GUID)) {
      gFormClass = FormClass::kFrontPage;
    }
    const auto* extension = opcode.As<IfrExtension>(EFI_IFR_GUID_OP);
    if (extension == nullptr || !GuidEquals(&extension->Guid, &IFR_EXTENSION_GUID)) continue;
    if (extension->Kind == IfrExtensionKind::kBanner) KeepBanner(OpcodeOf<IfrBanner>(statement));
    if (extension->Kind == IfrExtensionKind::kSubclass && extension->Number == kFrontPageSubclass) {
      gFormClass = FormClass::kFrontPage;
    }
  }
}

void ScanFormExtensionOpcodes(const DisplayFormData& form) {
  gFormClass = FormClass::kSetup;
  for (const auto& statement : RecordsOf<DisplayStatement>(form.OuterStatements)) ApplyExtensionOpcode(statement);
  for (const auto& statement : RecordsOf<DisplayStatement>(form.Statements)) {
    ApplyExtensionOpcode(statement);
    for (const auto& nested : RecordsOf<DisplayStatement>(statement.NestedStatements)) ApplyExtensionOpcode(nested);
  }
}

Area HeaderArea() {
  Area header = gDisplayScreen;
  header.bottom = header.top + (gFormClass == FormClass::kFrontPage ? kBannerRows : kTitleRows);
  return header;
}

Area FooterArea() {
  Area footer = gDisplayScreen;
  footer.bottom -= kStatusBarRows;
  footer.top = footer.bottom - gFooterRows;
  return footer;
}

Result<void> DrawFrontPageBanner(const DisplayFormData& form) {
  const Area banner = HeaderArea();
  ClearScreenLines(banner, kBannerColour);
  for (INTN row = 0; row < kBannerRows; ++row) {
    for (INTN place = 0; place < kBannerColumns; ++place) {
      if (gBannerData[row][place] == 0) continue;
      const String text = TRY(FetchHiiString(gBannerData[row][place], form.HiiHandle));
      const INTN column = banner.left + (place == 0 ? 1 : banner.Width() * place / kBannerColumns);
      PrintAt(column, banner.top + row, CutToColumns(text, banner.right - column));
    }
  }
  ClearScreenLines(FooterArea(), kColourOfConsole);
  return {};
}

Result<void> DrawFormFramework(const DisplayFormData& form) {
  const Area box = HeaderArea();
  const String whole_title = TRY(FetchHiiString(form.FormTitle, form.HiiHandle));
  const TextView title = CutToColumns(whole_title, box.Width() - 2);
  const INTN column = std::max((box.left + box.right - ColumnsOf(title) - 1) / 2, box.left + 1);
  SetColour(kFrameColour);
  DrawBox(box);
  BlankAt(box.left + 1, box.top + 1, column - box.left - 1);
  PrintAtWithWidth(column, box.top + 1, title, box.right - column - 1);
  DrawBox(FooterArea());
  return {};
}

}  // namespace

constinit Area gDisplayScreen;
constinit INTN gFooterRows = kLeastFooterRows;
constinit FormClass gFormClass = FormClass::kSetup;

Result<Area> DrawPageFrame(const DisplayFormData& form) {
  TRY(ValidateScreenArea(form));
  ScanFormExtensionOpcodes(form);
  if (std::exchange(gClearWholeScreen, false) || IsModal(form)) {
    ClearScreenLines({.right = gDisplayScreen.right, .bottom = gDisplayScreen.bottom}, kErasingColour);
  }
  if (!IsModal(form)) {
    TRY(gFormClass == FormClass::kFrontPage ? DrawFrontPageBanner(form) : DrawFormFramework(form));
    SetStatusBar(StatusMark::kConfigurationChanged, form.Modified != 0);
  }
  return Area{gDisplayScreen.left, gDisplayScreen.right, HeaderArea().bottom, FooterArea().top};
}

void ClearFormDisplay() {
  SetColour(kColourOfConsole);
  gST->ConOut->ClearScreen(gST->ConOut);
  gClearWholeScreen = true;
}

void SetStatusBar(StatusMark mark, bool is_on) {
  const bool is_error = mark == StatusMark::kInputError;
  const TextView text = gLookTexts[is_error ? msg::kInputError : msg::kConfigurationChanged];
  const INTN column = gDisplayScreen.left + gDisplayScreen.Width() / 3 * (is_error ? 1 : 2);
  SetColour(is_on ? EFI_TEXT_ATTR(is_error ? EFI_LIGHTRED : EFI_YELLOW, EFI_BLACK) : kErasingColour);
  PrintAtWithWidth(column, gDisplayScreen.bottom - kStatusBarRows, is_on ? text : u"", ColumnsOf(text));
}

}  // namespace formview
