#include "lib/hii/form_update.h"

#include <optional>

#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"

namespace {

constexpr size_t kMaxPackageLength = 0xFFFFFF;

using Position = IfrOpcodes::Iterator;

Result<IfrOpcode> AnchorOf(const HII_OPCODE_BUFFER& buffer) {
  const IfrOpcodes opcodes = TRY(IfrOpcodes::Parse(TRY(buffer.Data())));
  if (opcodes.begin() == opcodes.end()) return Error(EFI_INVALID_PARAMETER);
  return *opcodes.begin();
}

bool BeginsForm(IfrOpcode opcode) { return opcode.Code() == EFI_IFR_FORM_OP || opcode.Code() == EFI_IFR_FORM_MAP_OP; }

Result<Position> FindStart(IfrOpcodes opcodes, const EFI_GUID* form_set, EFI_FORM_ID form, IfrOpcode anchor) {
  bool in_form_set = form_set == nullptr;
  bool in_form = false;
  for (Position at = opcodes.begin(); at != opcodes.end(); ++at) {
    const IfrOpcode opcode = *at;
    if (opcode.Code() == EFI_IFR_FORM_SET_OP) {
      in_form_set = form_set == nullptr || opcode.IsFormSet(*form_set);
      in_form = false;
    } else if (BeginsForm(opcode)) {
      in_form = TRY(ReadAt<EFI_FORM_ID>(opcode.Span(), offsetof(EFI_IFR_FORM, FormId))) == form;
    }
    if (in_form_set && in_form && opcode == anchor) return at;
  }
  return Error(EFI_NOT_FOUND);
}

// An anchor in a later form won't do: the update would cut out the end of this form and the beginning of that one.
Result<IfrOpcode> FindEnd(IfrOpcodes opcodes, Position at, IfrOpcode anchor) {
  for (++at; at != opcodes.end() && !BeginsForm(*at); ++at) {
    if (*at == anchor) return *at;
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace

Result<Bytes> HiiFormPackageUpdate(const EFI_GUID* form_set, EFI_FORM_ID form, HiiPackage package,
                                   const HII_OPCODE_BUFFER& start, const HII_OPCODE_BUFFER* end) {
  const ByteSpan body = package.Body();
  const IfrOpcodes opcodes = TRY(IfrOpcodes::Parse(body));
  const Position first = TRY(FindStart(opcodes, form_set, form, TRY(AnchorOf(start))));
  const ByteSpan anchor = (*first).Span();
  const UINT8* resume = anchor.data() + anchor.size();
  if (end != nullptr) resume = TRY(FindEnd(opcodes, first, TRY(AnchorOf(*end)))).Span().data();

  const ByteSpan before(body.data(), anchor.data());
  const ByteSpan inserted = TRY(start.Data());
  const ByteSpan after(resume, body.data() + body.size());
  const size_t length = sizeof(EFI_HII_PACKAGE_HEADER) + before.size() + inserted.size() + after.size();
  if (length > kMaxPackageLength) return Error(EFI_OUT_OF_RESOURCES);
  Bytes updated;
  TRY(updated.Reserve(length));
  TRY(AppendBytes(updated, EFI_HII_PACKAGE_HEADER{static_cast<UINT32>(length), package.Type()}, before, inserted,
                  after));
  return updated;
}

Result<void> HiiFormUpdate(EFI_HII_HANDLE handle, const EFI_GUID* form_set, EFI_FORM_ID form,
                           const HII_OPCODE_BUFFER& start, const HII_OPCODE_BUFFER* end) {
  ASSERT(handle != nullptr);
  const Bytes exported = TRY(HiiExportPackageList(handle));
  // The database replaces only the types of package that it is given, so the strings need not travel back.
  Bytes forms;
  bool any_updated = false;
  for (const HiiPackage package : TRY(HiiPackagesOf(exported))) {
    if (package.Type() != EFI_HII_PACKAGE_FORMS) continue;
    const Result<Bytes> updated = HiiFormPackageUpdate(form_set, form, package, start, end);
    if (!updated && updated.Status() != EFI_NOT_FOUND) return Error(updated.Status());
    any_updated |= updated.Ok();
    TRY(forms.AppendAll(updated ? updated->Span() : package.Span()));
  }
  if (!any_updated) return Error(EFI_NOT_FOUND);
  const Bytes list = TRY(HiiMakePackageList(TRY(ReadAt<EFI_GUID>(exported)), {forms}));
  const auto* header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data());
  return gHiiDatabaseProtocol->UpdatePackageList(gHiiDatabaseProtocol, handle, header);
}
