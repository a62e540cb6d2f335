// The least of browsers. It hands the display engine the records that the file "form" describes, stores what is
// edited, and adds a line to the file "answers" for all that it hears. tests/system/support/forms.py writes the one and
// reads the other.

#include <algorithm>

#include "lib/base/format.h"
#include "lib/base/list.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/hii/strings.h"
#include "lib/services/event.h"
#include "lib/services/file.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "tests/images/form_host/messages.h"
#include "uefi/form_display.h"

namespace {

constexpr EFI_GUID kPackageList = "0d6f4be1-92a7-4c35-b8e0-7a1c53f9d246"_guid;
constexpr UINT8 kNoHighlight = 0xFF;

enum class Tag : UINT8 { kForm, kText, kStatement, kNested, kOuter, kOption, kHotKey, kPassword, kErrorText };

struct [[gnu::packed]] FormHead {
  UINT32 attribute;
  UINT32 status;
  UINT8 highlight;
  UINT8 area[4];
};

struct Statement {
  DisplayStatement record;
  Bytes buffer;
};

struct HotKey {
  DisplayHotKey record;
  EFI_INPUT_KEY key;
  String help;
};

class Host {
 public:
  Result<void> Run() {
    const File volume = TRY(File::OpenVolume(TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)).front()));
    description_ = TRY(TRY(volume.Open(u"form")).ReadAll());
    answers_ = TRY(volume.Open(u"answers", kFileCreate));
    strings_ = TRY(HiiInstallPackageList(kPackageList, nullptr, {form_host::msg::kPackages}));
    refresh_ = TRY(Event::Create());
    TRY(Build());

    const auto* display = TRY(LocateProtocol<FORM_DISPLAY_PROTOCOL>());
    while (TRY(ShowOnce(*display))) continue;
    display->FormDisplayEnd();
    return {};
  }

 private:
  // The engine's callback finds the host through the form.
  struct Form : DisplayFormData {
    Host* host;
  };

  static EFI_STATUS EFIAPI CheckPassword(DisplayFormData* form, DisplayStatement* /*statement*/, const CHAR16* text) {
    Host& host = *static_cast<Form*>(form)->host;
    TRY(host.Log("check %s", text != nullptr ? text : u"null"));
    if (host.password_ == u"unsupported") return EFI_UNSUPPORTED;
    if (ViewOf(text) == u"locked") return EFI_ACCESS_DENIED;
    return host.password_ == ViewOf(text) ? EFI_SUCCESS : EFI_NOT_READY;
  }

  Result<void> Log(AsciiView format, const auto&... arguments) const {
    AsciiString line = TRY(Format(format, arguments...));
    TRY(line.Append('\n'));
    TRY(answers_.Write(BytesOf(line)));
    return answers_.Flush();
  }

  static Result<AsciiString> Hex(ByteSpan bytes) {
    AsciiString digits;
    for (const UINT8 byte : bytes) TRY(StrAppendFormat(digits, "%02x", byte));
    return digits;
  }

  template <typename Opcode>
  static Opcode* OpcodeAt(ByteSpan bytes) {
    return reinterpret_cast<Opcode*>(const_cast<UINT8*>(bytes.data()));
  }

  Result<void> Build() {
    form_ = {{.HiiHandle = strings_, .FormId = 1, .FormTitle = form_host::msg::kTitle}, this};
    for (LIST_LINK* list : {&form_.Statements, &form_.OuterStatements, &form_.HotKeys}) InitEmptyList(list);
    for (ByteReader file(description_); !file.AtEnd();) {
      const Tag tag = TRY(file.Read<Tag>());
      TRY(Add(tag, ByteReader(TRY(file.ReadBytes(TRY(file.Read<UINT32>()))))));
    }
    return {};
  }

  Result<void> Add(Tag tag, ByteReader item) {
    switch (tag) {
      case Tag::kForm: SetHead(TRY(item.Read<FormHead>())); return {};
      case Tag::kText: return HiiStringSet(strings_, 0, TRY(item.ReadString())).Status();
      case Tag::kStatement: return AddStatement(form_.Statements, item);
      case Tag::kOuter: return AddStatement(form_.OuterStatements, item);
      case Tag::kNested:
        return AddStatement(ListView<&DisplayStatement::Link>(form_.Statements).Last()->NestedStatements, item);
      case Tag::kOption:
        TRY(options_.Append(TRY(Make<DisplayQuestionOption>())));
        *options_.back() = {DisplayQuestionOption::kSignature, {}, OpcodeAt<EFI_IFR_ONE_OF_OPTION>(item.Rest())};
        LinkBefore(statements_.back()->record.Options, options_.back()->Link);
        return {};
      case Tag::kHotKey: return AddHotKey(item);
      case Tag::kPassword: password_ = TRY(item.ReadString()); return {};
      case Tag::kErrorText:
        error_text_ = TRY(item.ReadString());
        form_.ErrorText = error_text_.CStr();
        return {};
    }
    return EFI_INVALID_PARAMETER;
  }

  void SetHead(const FormHead& head) {
    form_.Attribute = head.attribute;
    form_.BrowserStatus = head.status;
    if (head.highlight != kNoHighlight) form_.HighlightStatement = &statements_[head.highlight]->record;
    area_ = {head.area[0], head.area[1], head.area[2], head.area[3]};
    if (area_.RightColumn != 0) form_.ScreenArea = &area_;
  }

  Result<void> AddStatement(LIST_LINK& list, ByteReader item) {
    TRY(statements_.Append(TRY(Make<Statement>())));
    auto& [record, buffer] = *statements_.back();
    record = {.Signature = DisplayStatement::kSignature, .CheckPassword = CheckPassword};
    record.Attribute = TRY(item.Read<UINT8>());
    record.QuestionValue.Type = TRY(item.Read<UINT8>());
    record.OpCode = OpcodeAt<EFI_IFR_OP_HEADER>(item.Rest());
    TRY(item.Skip(record.OpCode->Length));
    record.QuestionValue.Value = TRY(item.Read<EFI_IFR_TYPE_VALUE>());
    buffer = TRY(Bytes::Copy(item.Rest()));
    record.QuestionValue.Buffer = buffer.data();
    record.QuestionValue.BufferBytes = static_cast<UINT16>(buffer.size());
    InitEmptyList(&record.NestedStatements);
    InitEmptyList(&record.Options);
    LinkBefore(list, record.Link);
    return {};
  }

  Result<void> AddHotKey(ByteReader item) {
    TRY(hot_keys_.Append(TRY(Make<HotKey>())));
    auto& [record, key, help] = *hot_keys_.back();
    record = {.Signature = DisplayHotKey::kSignature, .Key = &key};
    key.ScanCode = TRY(item.Read<UINT16>());
    record.Action = TRY(item.Read<UINT32>());
    record.DefaultId = TRY(item.Read<UINT16>());
    help = TRY(item.ReadString());
    record.HelpText = help.CStr();
    LinkBefore(form_.HotKeys, record.Link);
    if (record.Action == DISPLAY_ACTION_GOTO) form_.RefreshEvent = refresh_.Get();
    return {};
  }

  // Whether to go on.
  Result<bool> ShowOnce(const FORM_DISPLAY_PROTOCOL& display) {
    DisplayUserInput input = {};
    TRY(display.FormDisplayShowForm(&form_, &input));
    const Bytes buffer = Bytes::Adopt(input.NewValue.Buffer, input.NewValue.BufferBytes);
    const auto* chosen = statements_.FindIf([&](const auto& each) { return &each->record == input.Highlighted; });
    TRY(Log("answer %x %d %d %d %a %a", input.Action, input.DefaultId,
            chosen != nullptr ? statements_.IndexOf(chosen) : SIZE_MAX, input.NewValue.Type,
            TRY(Hex(BytesOf(input.NewValue.Value))), TRY(Hex(buffer))));
    if (form_.BrowserStatus != 0) return false;

    // A go-to key stands for a driver that asks for a refresh, after which the engine is left to find its place.
    form_.HighlightStatement = input.Action == DISPLAY_ACTION_NONE ? nullptr : input.Highlighted;
    if (input.Action == DISPLAY_ACTION_GOTO) refresh_.Signal();
    if (input.Action == 0 && chosen != nullptr) {
      (*chosen)->record.QuestionValue.Value = input.NewValue.Value;
      std::ranges::copy(buffer, (*chosen)->buffer.begin());
      form_.Modified = 1;
    }
    if (input.Action != DISPLAY_ACTION_FORM_EXIT) return true;
    if (form_.Modified == 0) return false;
    const UINT32 choice = display.FormDisplayConfirmChanges();
    TRY(Log("confirm %x", choice));
    return choice == DISPLAY_ACTION_NONE;
  }

  Bytes description_;
  File answers_;
  HiiRegistration strings_;
  Event refresh_;
  Form form_ = {};
  DisplayScreenArea area_ = {};
  Vector<Owned<Statement>> statements_;
  Vector<Owned<DisplayQuestionOption>> options_;
  Vector<Owned<HotKey>> hot_keys_;
  String password_;
  String error_text_;
};

Result<void> Browse() { return Host().Run(); }

constexpr Library kLibraries[] = {{HiiServicesConstructor}};

}  // namespace

constinit const ImageDefinition gImage = {.libraries = kLibraries, .is_application = true, .entry = Browse};
