// Checked walks over packages and opcodes. Their lengths are checked once, by Parse, and trusted from then on:
//
//   for (const HiiPackage package : TRY(HiiPackagesOf(list))) {
//     if (package.Type() != EFI_HII_PACKAGE_FORMS) continue;
//     for (const IfrOpcode opcode : TRY(IfrOpcodes::Parse(package.Body()))) {
//       if (const auto* form = opcode.As<EFI_IFR_FORM>(EFI_IFR_FORM_OP)) ...
//     }
//   }
#pragma once

#include "lib/base/bytes.h"
#include "uefi/ifr.h"

// Records that lie back to back, each beginning with a header that gives its length.
template <typename Record>
class HiiRecords {
 public:
  using Header = Record::Header;

  class Iterator {
   public:
    explicit Iterator(const UINT8* at) : at_(at) {}

    Record operator*() const { return Record(reinterpret_cast<const Header*>(at_)); }
    void operator++() { at_ += (**this).Span().size(); }
    bool operator==(const Iterator&) const = default;

   private:
    const UINT8* at_;
  };

  // EFI_INVALID_PARAMETER unless `bytes` are whole records and nothing else.
  static Result<HiiRecords> Parse(ByteSpan bytes) {
    for (auto rest = bytes; !rest.empty();) {
      const size_t length = rest.size() >= sizeof(Header) ? reinterpret_cast<const Header*>(rest.data())->Length : 0;
      if (length < sizeof(Header) || length > rest.size()) return Error(EFI_INVALID_PARAMETER);
      rest = rest.subspan(length);
    }
    return HiiRecords(bytes);
  }

  Iterator begin() const { return Iterator(bytes_.data()); }
  Iterator end() const { return Iterator(bytes_.data() + bytes_.size()); }

 private:
  explicit HiiRecords(ByteSpan bytes) : bytes_(bytes) {}

  ByteSpan bytes_;
};

class HiiPackage {
 public:
  using Header = EFI_HII_PACKAGE_HEADER;

  UINT8 Type() const { return header_->Type; }
  ByteSpan Span() const { return {reinterpret_cast<const UINT8*>(header_), size_t{header_->Length}}; }
  ByteSpan Body() const { return Span().subspan(sizeof(Header)); }

 private:
  friend HiiRecords<HiiPackage>;
  explicit HiiPackage(const Header* header) : header_(header) {}

  const Header* header_;
};

class IfrOpcode {
 public:
  using Header = EFI_IFR_OP_HEADER;

  UINT8 Code() const { return header_->OpCode; }
  ByteSpan Span() const { return {reinterpret_cast<const UINT8*>(header_), size_t{header_->Length}}; }

  // The opcode as a record of fixed size; null if it has another code or is too short.
  template <typename Record>
  const Record* As(UINT8 wanted_code) const {
    static_assert(alignof(Record) == 1);
    return Code() == wanted_code && Span().size() >= sizeof(Record) ? reinterpret_cast<const Record*>(header_)
                                                                    : nullptr;
  }

  bool IsFormSet(const EFI_GUID& guid) const;
  // Whether this is a form set that names `class_guid` among its classes.
  bool IsFormSetOfClass(const EFI_GUID& class_guid) const;

  bool operator==(const IfrOpcode& other) const { return BytesEqual(Span(), other.Span()); }

 private:
  friend HiiRecords<IfrOpcode>;
  explicit IfrOpcode(const Header* header) : header_(header) {}

  const Header* header_;
};

using HiiPackages = HiiRecords<HiiPackage>;
using IfrOpcodes = HiiRecords<IfrOpcode>;

// The packages, with the end package, of the list at the start of `bytes`. More lists may follow it.
Result<HiiPackages> HiiPackagesOf(ByteSpan bytes);
