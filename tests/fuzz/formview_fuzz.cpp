// Any statements of a driver's setup page, as a browser hands them to Formview, and any keys: Formview reads no opcode
// beyond its length, and keeps no pool.
//
// The input is a row of records, each a byte that tells its kind and then the record: a statement (attribute, type of
// value, length and opcode, eight bytes of value, length and buffer), a statement nested in the last, or an option of
// the last (length and opcode). A record of the fourth kind ends them, and the rest of the input is keys.
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "lib/base/bytes.h"
#include "lib/base/list.h"
#include "lib/hii/packages.h"
#include "lib/services/event.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"
#include "tests/support/messages/messages.h"
#include "uefi/form_display.h"

namespace {

enum Kind : UINT8 { kStatement, kNested, kOption, kKeys };

// Once the keys have run out, these come in turn, so that every dialog ends, and the form too: F12 is a hot key that
// leaves even a front page.
constexpr EFI_INPUT_KEY kWayOut[] = {
    {.ScanCode = SCAN_ESC}, {.ScanCode = SCAN_F12}, {.UnicodeChar = CHAR_CARRIAGE_RETURN}};
constexpr size_t kMostShows = 4;

ByteSpan gKeys;
size_t gWaysOut = 0;

void Require(bool condition) {
  if (!condition) std::abort();
}

// A key byte up to SCAN_ESC stands for that scan code, one above it and below a space for Enter, and any other for
// that character.
EFI_STATUS EFIAPI ReadKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* /*self*/, EFI_INPUT_KEY* key) {
  if (gKeys.empty()) {
    *key = kWayOut[gWaysOut++ % std::size(kWayOut)];
    return EFI_SUCCESS;
  }
  const UINT8 byte = gKeys.front();
  gKeys = gKeys.subspan(1);
  if (byte <= SCAN_ESC) {
    *key = {.ScanCode = byte};
  } else {
    *key = {.UnicodeChar = byte < ' ' ? CHAR_CARRIAGE_RETURN : static_cast<CHAR16>(byte)};
  }
  return EFI_SUCCESS;
}

void EFIAPI SignalAtOnce(EFI_EVENT event, void* /*context*/) { gBS->SignalEvent(event); }

EFI_STATUS EFIAPI QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* /*self*/, UINTN /*mode*/, UINTN* columns, UINTN* rows) {
  *columns = 80;
  *rows = 25;
  return EFI_SUCCESS;
}

template <typename... Arguments>
EFI_STATUS EFIAPI Succeed(Arguments...) {
  return EFI_SUCCESS;
}

EFI_SIMPLE_TEXT_OUTPUT_MODE gMode = {.MaxMode = 1, .Attribute = EFI_LIGHTGRAY};
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL gScreen = {Succeed, Succeed, Succeed, QueryMode, Succeed,
                                           Succeed, Succeed, Succeed, Succeed,   &gMode};
EFI_SIMPLE_TEXT_INPUT_PROTOCOL gKeyboard = {Succeed, ReadKey, nullptr};

// The page's strings, of which only a few exist, in two languages.
EFI_HII_HANDLE gPageStrings = nullptr;

const FORM_DISPLAY_PROTOCOL& StartFormview() {
  board::AddDevice<board::Variables>();
  board::AddDevice<board::HiiDatabase>();
  board::AddDevice<board::HiiConfigRouting>();
  for (const Library& library : gImage.libraries) Require(!library.constructor || library.constructor().Ok());
  gKeyboard.WaitForKey = (*Event::Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalAtOnce)).Release();
  gST->ConIn = &gKeyboard;
  gST->ConOut = &gScreen;
  Require(gImage.entry().Ok());
  static const HiiRegistration strings =
      *HiiInstallPackageList("e2b7c9a4-3d1f-4c85-9a60-18f4b2d7e503"_guid, nullptr, {test::msg::kPackages});
  gPageStrings = strings.Get();
  return **LocateProtocol<FORM_DISPLAY_PROTOCOL>();
}

EFI_STATUS EFIAPI AcceptPassword(DisplayFormData* /*form*/, DisplayStatement* /*statement*/, const CHAR16* text) {
  return text != nullptr && text[0] == u'a' ? EFI_SUCCESS : EFI_NOT_READY;
}

// What the records describe. Each opcode lies alone in an allocation of its own length.
class Page {
 public:
  explicit Page(ByteReader records) {
    InitEmptyList(&form_.Statements);
    InitEmptyList(&form_.OuterStatements);
    InitEmptyList(&form_.HotKeys);
    LinkBefore(form_.HotKeys, leave_.Link);
    while (const Result<UINT8> kind = records.Read<UINT8>()) {
      if (*kind % 4 == kKeys || !Add(static_cast<Kind>(*kind % 4), records)) break;
    }
    gKeys = records.Rest();
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  DisplayFormData& form() { return form_; }

 private:
  struct Statement {
    DisplayStatement record;
    std::vector<UINT8> buffer;
  };

  // An opcode whose header tells its length truly, at least a header's worth.
  std::unique_ptr<UINT8[]>& TakeOpcode(ByteReader& records) {
    const size_t length = std::max<size_t>(records.Read<UINT8>().ValueOr(0) & 0x7F, sizeof(EFI_IFR_OP_HEADER));
    const ByteSpan given = records.ReadBytes(std::min(length, records.Remaining())).ValueOr({});
    auto& opcode = opcodes_.emplace_back(std::make_unique<UINT8[]>(length));
    std::copy(given.begin(), given.end(), opcode.get());
    opcode[1] = static_cast<UINT8>((opcode[1] & 0x80) | length);
    return opcode;
  }

  bool Add(Kind kind, ByteReader& records) {
    if (kind == kOption) {
      if (statements_.empty()) return false;
      auto& option = options_.emplace_back(DisplayQuestionOption{.Signature = DisplayQuestionOption::kSignature});
      option.OpCode = reinterpret_cast<EFI_IFR_ONE_OF_OPTION*>(TakeOpcode(records).get());
      LinkBefore(statements_.back().record.Options, option.Link);
      return true;
    }
    if (kind == kNested && statements_.empty()) return false;
    LIST_LINK& list = kind == kNested ? statements_.back().record.NestedStatements : form_.Statements;
    Statement& statement = statements_.emplace_back();
    DisplayStatement& record = statement.record;
    record = {.Signature = DisplayStatement::kSignature, .CheckPassword = AcceptPassword};
    record.Attribute = records.Read<UINT8>().ValueOr(0);
    record.QuestionValue.Type = records.Read<UINT8>().ValueOr(0);
    record.OpCode = reinterpret_cast<EFI_IFR_OP_HEADER*>(TakeOpcode(records).get());
    record.QuestionValue.Value.u64 = records.Read<UINT64>().ValueOr(0);
    const ByteSpan buffer = records.ReadBytes(records.Read<UINT8>().ValueOr(0)).ValueOr({});
    statement.buffer.assign(buffer.begin(), buffer.end());
    record.QuestionValue.Buffer = statement.buffer.data();
    record.QuestionValue.BufferBytes = static_cast<UINT16>(statement.buffer.size());
    InitEmptyList(&record.NestedStatements);
    InitEmptyList(&record.Options);
    LinkBefore(list, record.Link);
    return true;
  }

  DisplayFormData form_ = {.HiiHandle = gPageStrings, .FormId = 1, .FormTitle = 1};
  EFI_INPUT_KEY leave_key_ = {.ScanCode = SCAN_F12};
  DisplayHotKey leave_ = {.Signature = DisplayHotKey::kSignature,
                          .Key = &leave_key_,
                          .Action = DISPLAY_ACTION_FORM_EXIT,
                          .HelpText = u"Leave"};
  // Lists hold their addresses, so none may move.
  std::deque<Statement> statements_;
  std::deque<DisplayQuestionOption> options_;
  std::vector<std::unique_ptr<UINT8[]>> opcodes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FORM_DISPLAY_PROTOCOL& display = StartFormview();
  const board::Usage before = FirmwareUsage();
  {
    Page page(ByteReader({data, size}));
    gWaysOut = 0;
    for (size_t shown = 0; shown < kMostShows; ++shown) {
      DisplayUserInput input = {};
      if (display.FormDisplayShowForm(&page.form(), &input) != EFI_SUCCESS) break;
      if (input.NewValue.Buffer != nullptr) gBS->FreePool(input.NewValue.Buffer);
      if (input.Action == DISPLAY_ACTION_FORM_EXIT) break;
      page.form().HighlightStatement = input.Highlighted;
    }
    display.FormDisplayEnd();
  }
  const board::Usage after = FirmwareUsage();
  Require(after.pool_blocks == before.pool_blocks && after.events == before.events);
  return 0;
}
