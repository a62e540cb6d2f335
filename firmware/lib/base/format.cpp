#include "lib/base/format.h"

#include <iterator>

#include "lib/base/integer.h"
#include "lib/base/text.h"

namespace {

using Kind = FormatArgument::Kind;

constexpr CHAR8 kHexDigitTable[] = "0123456789ABCDEF";

// By status code; the warnings, success included, and then the errors from 1 on.
constexpr size_t kLastWarning = 5;
constexpr const CHAR8* kStatusTextTable[] = {"Success",
                                             "Warning Unknown Glyph",
                                             "Warning Delete Failure",
                                             "Warning Write Failure",
                                             "Warning Buffer Too Small",
                                             "Warning Stale Data",
                                             "Load Error",
                                             "Invalid Parameter",
                                             "Unsupported",
                                             "Bad Buffer Size",
                                             "Buffer Too Small",
                                             "Not Ready",
                                             "Device Error",
                                             "Write Protected",
                                             "Out of Resources",
                                             "Volume Corrupt",
                                             "Volume Full",
                                             "No Media",
                                             "Media changed",
                                             "Not Found",
                                             "Access Denied",
                                             "No Response",
                                             "No mapping",
                                             "Time out",
                                             "Not started",
                                             "Already started",
                                             "Aborted",
                                             "ICMP Error",
                                             "TFTP Error",
                                             "Protocol Error",
                                             "Incompatible Version",
                                             "Security Violation",
                                             "CRC Error",
                                             "End of Media",
                                             "Reserved (29)",
                                             "Reserved (30)",
                                             "End of File",
                                             "Invalid Language",
                                             "Compromised Data"};

// Holds the longest number, GUID or time, and a NUL.
constexpr size_t kScratchSize = 38;
using Scratch = CHAR8[kScratchSize];

// An absurd width must not keep the machine busy.
constexpr size_t kMostPadding = 1'000'000;

// What stands between the "%" and the conversion.
struct Item {
  size_t width = 0;
  size_t precision = 1;
  bool has_precision = false;
  bool is_left_justified = false;
  bool has_sign = false;
  bool has_blank = false;
  bool has_commas = false;
  bool is_long = false;
  bool pads_with_zeros = false;
};

// What `length` lacks to `wanted`, which may be a negative argument.
size_t Shortfall(size_t length, size_t wanted) {
  if (wanted <= length || wanted > PTRDIFF_MAX) return 0;
  return wanted - length < kMostPadding ? wanted - length : kMostPadding;
}

// Writes from the end of the scratch buffer towards its start, and returns at least one digit.
template <UINT64 Radix>
AsciiView FormatDigitsReversed(Scratch& scratch, UINT64 value, bool has_commas) {
  CHAR8* first = std::end(scratch);
  size_t count = 0;
  do {
    if (has_commas && count != 0 && count % 3 == 0) *--first = ',';
    *--first = kHexDigitTable[value % Radix];
    value /= Radix;
    ++count;
  } while (value != 0);
  return {first, std::end(scratch)};
}

AsciiView Print(Scratch& scratch, AsciiView format, const auto&... arguments) {
  return {scratch, AsciiStrFormat(scratch, format, arguments...)};
}

AsciiView GuidText(Scratch& scratch, const FormatArgument& argument) {
  if (argument.kind != Kind::kGuid || argument.pointer == nullptr) return "<null guid>";
  const auto [first, second, third, last] = UnalignedRead<EFI_GUID>(argument.pointer);
  const UINT64 tail = ByteSwapU64(UnalignedRead64(last));
  return Print(scratch, "%08x-%04x-%04x-%04x-%012lx", first, second, third, tail >> 48, tail << 16 >> 16);
}

AsciiView TimeText(Scratch& scratch, const FormatArgument& argument) {
  if (argument.kind != Kind::kTime || argument.pointer == nullptr) return "<null time>";
  const auto time = UnalignedRead<EFI_TIME>(argument.pointer);
  return Print(scratch, "%02d/%02d/%04d  %02d:%02d", time.Month, time.Day, time.Year, time.Hour, time.Minute);
}

AsciiView StatusText(Scratch& scratch, EFI_STATUS status) {
  if (status <= kLastWarning) return kStatusTextTable[status];
  const UINTN index = (status & ~EFI_ERROR_BIT) + kLastWarning;
  if (EFI_ERROR(status) && index > kLastWarning && index < std::size(kStatusTextTable)) return kStatusTextTable[index];
  return Print(scratch, "%08X", status);
}

// One run of the engine. It gathers its output, so that the sink sees a few long pieces.
class Engine {
 public:
  Engine(TextSink& sink, FormatArguments arguments) : sink_(sink), arguments_(arguments) {}

  template <typename Char>
  size_t Run(std::basic_string_view<Char> format) {
    Cursor<Char> cursor{format.data(), format.data() + format.size()};
    while (const CHAR16 character = cursor.Take()) {
      if (character == '%') [[unlikely]] {
        Convert(cursor);
      } else if (character == '\r' || character == '\n') [[unlikely]] {
        PutAll(LineEnd(character, cursor));
      } else {
        Put(character);
      }
    }
    Flush();
    return total_;
  }

 private:
  // Reads a format; at its end, or at a NUL, it stays and gives 0.
  template <typename Char>
  struct Cursor {
    [[gnu::always_inline]] CHAR16 Peek() const { return next != end ? CodeUnit(*next) : u'\0'; }
    [[gnu::always_inline]] CHAR16 Take() { return Peek() != 0 ? CodeUnit(*next++) : u'\0'; }
    bool Skip(CHAR16 wanted) { return Peek() == wanted && Take() != 0; }

    const Char* next;
    const Char* end;
  };

  // LF, CR LF and LF CR all become CR LF; a lone CR stays.
  static AsciiView LineEnd(CHAR16 first, auto& cursor) {
    const bool is_pair = cursor.Skip(first == '\r' ? u'\n' : u'\r');
    return is_pair || first == '\n' ? "\r\n" : "\r";
  }

  static size_t ReadCount(CHAR16 first, auto& cursor) {
    size_t count = first - u'0';
    while (CharIsDecimalDigit(cursor.Peek())) {
      const size_t digit = cursor.Take() - u'0';
      if (count <= UINT32_MAX) count = count * 10 + digit;
    }
    return count;
  }

  void Convert(auto& cursor) {
    Item item;
    CHAR16 character = cursor.Take();
    while (ReadFlag(item, character, cursor)) character = cursor.Take();
    if (character == '\r' || character == '\n') return PutText(item, LineEnd(character, cursor));
    PutConversion(item, character);
  }

  bool ReadFlag(Item& item, CHAR16 character, auto& cursor) {
    if (character == '*' || CharIsDecimalDigit(character)) {
      if (character == '0' && !item.has_precision) item.pads_with_zeros = true;
      const size_t count = character == '*' ? NextNumber() : ReadCount(character, cursor);
      (item.has_precision ? item.precision : item.width) = count;
      return true;
    }
    switch (character) {
      case ' ': return item.has_blank = true;
      case '+': return item.has_sign = true;
      case '-': return item.is_left_justified = true;
      case ',': return item.has_commas = true;
      case '.': return item.has_precision = true;
      case 'l':
      case 'L': return item.is_long = true;
      default: return false;
    }
  }

  void PutConversion(Item item, CHAR16 conversion) {
    Scratch scratch;
    switch (conversion) {
      case 'a':
      case 's':
      case 'S': return PutString(item, NextArgument());
      case 'c': return PutCharacter(item, static_cast<CHAR16>(NextNumber()));
      case 'g': return PutText(item, GuidText(scratch, NextArgument()));
      case 't': return PutText(item, TimeText(scratch, NextArgument()));
      case 'r': return PutText(item, StatusText(scratch, NextNumber()));
      case 'p':
        item.has_blank = item.has_sign = false;
        item.is_long = true;
        [[fallthrough]];
      case 'X': item.pads_with_zeros = true; [[fallthrough]];
      case 'x': return PutHex(item, NextNumber());
      case 'u':
      case 'd': return PutDecimal(item, NextNumber(), conversion == 'd');
      case 0: return FormatFillChars(' ', Shortfall(0, item.width));
      default: return PutCharacter(item, conversion);
    }
  }

  // A missing argument reads as the number 0, and so as a null pointer.
  FormatArgument NextArgument() { return used_ < arguments_.size() ? arguments_[used_++] : FormatArgument(0); }

  UINT64 NextNumber() {
    const FormatArgument argument = NextArgument();
    return argument.kind == Kind::kNumber ? argument.number : reinterpret_cast<UINTN>(argument.pointer);
  }

  void PutHex(const Item& item, UINT64 value) {
    Scratch scratch;
    if (!item.is_long) value = static_cast<UINT32>(value);
    PutNumber(item, false, FormatDigitsReversed<16>(scratch, value, false));
  }

  void PutDecimal(Item item, UINT64 value, bool is_signed) {
    Scratch scratch;
    if (!item.is_long) value = is_signed ? static_cast<UINT64>(static_cast<INT32>(value)) : static_cast<UINT32>(value);
    if (!is_signed) item.has_sign = false;
    if (item.has_commas) {
      item.pads_with_zeros = false;
      item.precision = 1;
    }
    const bool is_negative = is_signed && static_cast<INT64>(value) < 0;
    PutNumber(item, is_negative, FormatDigitsReversed<10>(scratch, is_negative ? 0 - value : value, item.has_commas));
  }

  void PutNumber(const Item& item, bool is_negative, AsciiView digits) {
    if (item.precision == 0 && digits == "0") digits = {};
    const AsciiView prefix = is_negative ? "-" : item.has_sign ? "+" : item.has_blank ? " " : "";
    const bool fills_width = item.pads_with_zeros && !item.is_left_justified && !item.has_precision;
    const size_t zeros =
        fills_width ? Shortfall(prefix.size() + digits.size(), item.width) : Shortfall(digits.size(), item.precision);
    PutField(item, prefix, '0', zeros, digits);
  }

  void PutString(Item item, const FormatArgument& argument) {
    if (!item.has_precision) item.precision = 0;
    if (argument.kind == Kind::kText && argument.pointer != nullptr) {
      PutText(item, static_cast<const CHAR16*>(argument.pointer), argument.length);
    } else if (argument.kind == Kind::kAscii && argument.pointer != nullptr) {
      PutText(item, static_cast<const CHAR8*>(argument.pointer), argument.length);
    } else {
      PutText(item, "<null string>");
    }
  }

  void PutCharacter(const Item& item, CHAR16 character) { PutText(item, &character, 1); }
  void PutText(const Item& item, AsciiView text) { PutText(item, text.data(), text.size()); }

  // A precision cuts a longer text, and puts blanks before a shorter one.
  template <typename Char>
  void PutText(const Item& item, const Char* text, size_t limit) {
    if (item.has_precision && item.precision < limit) limit = item.precision;
    size_t length = 0;
    while (length < limit && text[length] != 0) ++length;
    PutField(item, {}, ' ', Shortfall(length, item.precision), std::basic_string_view<Char>(text, length));
  }

  void PutField(const Item& item, AsciiView prefix, CHAR16 fill, size_t fill_count, auto text) {
    const size_t blanks = Shortfall(prefix.size() + fill_count + text.size(), item.width);
    if (!item.is_left_justified) FormatFillChars(' ', blanks);
    PutAll(prefix);
    FormatFillChars(fill, fill_count);
    PutAll(text);
    if (item.is_left_justified) FormatFillChars(' ', blanks);
  }

  void FormatFillChars(CHAR16 character, size_t count) {
    for (; count > 0; --count) Put(character);
  }

  void PutAll(auto text) {
    for (const auto character : text) Put(CodeUnit(character));
  }

  [[gnu::always_inline]] void Put(CHAR16 character) {
    if (pending_ == std::size(piece_)) [[unlikely]]
      Flush();
    piece_[pending_++] = character;
  }

  void Flush() {
    if (pending_ != 0) sink_.Write({piece_, pending_});
    total_ += std::exchange(pending_, 0);
  }

  TextSink& sink_;
  FormatArguments arguments_;
  size_t used_ = 0;
  size_t total_ = 0;
  size_t pending_ = 0;
  CHAR16 piece_[128];
};

// ASCII output keeps the low byte of each character.
template <typename Char>
void Narrow(TextView text, Char* to) {
  if constexpr (sizeof(Char) == sizeof(CHAR16)) {
    __builtin_memcpy(to, text.data(), text.size() * sizeof(Char));
  } else {
    for (const CHAR16 character : text) *to++ = static_cast<Char>(character);
  }
}

template <typename Char>
size_t FormatIntoBuffer(std::span<Char> buffer, std::basic_string_view<Char> format, FormatArguments arguments) {
  struct Sink final : TextSink {
    explicit Sink(std::span<Char> buffer) : room(buffer) {}
    void Write(TextView text) override {
      text = Left(text, room.size() - 1);
      Narrow(text, room.data());
      room = room.subspan(text.size());
    }
    std::span<Char> room;
  } sink(buffer);
  if (buffer.empty()) return 0;
  FormatEngine(sink, format, arguments);
  sink.room[0] = 0;
  return buffer.size() - sink.room.size();
}

template <typename Char>
Result<void> FormatOntoString(BasicString<Char>& string, std::basic_string_view<Char> format,
                              FormatArguments arguments) {
  struct Sink final : TextSink {
    explicit Sink(BasicString<Char>& target) : string(target) {}
    void Write(TextView text) override {
      const size_t start = string.size();
      if (result) result = string.Resize(start + text.size());
      if (result) Narrow(text, string.data() + start);
    }
    BasicString<Char>& string;
    Result<void> result;
  } sink(string);
  const size_t old_length = string.size();
  FormatEngine(sink, format, arguments);
  if (!sink.result) string.Truncate(old_length);
  return sink.result;
}

template <typename Char>
Result<BasicString<Char>> FormatNewString(std::basic_string_view<Char> format, FormatArguments arguments) {
  BasicString<Char> string;
  TRY(FormatOntoString(string, format, arguments));
  return string;
}

}  // namespace

size_t FormatEngine(TextSink& sink, TextView format, FormatArguments arguments) {
  return Engine(sink, arguments).Run(format);
}

size_t FormatEngine(TextSink& sink, AsciiView format, FormatArguments arguments) {
  return Engine(sink, arguments).Run(format);
}

size_t StrFormatV(std::span<CHAR16> buffer, TextView format, FormatArguments arguments) {
  return FormatIntoBuffer(buffer, format, arguments);
}

size_t AsciiStrFormatV(std::span<CHAR8> buffer, AsciiView format, FormatArguments arguments) {
  return FormatIntoBuffer(buffer, format, arguments);
}

size_t StrFormatLength(TextView format, FormatArguments arguments) {
  struct Sink final : TextSink {
    void Write(TextView /*text*/) override {}
  } nowhere;
  return FormatEngine(nowhere, format, arguments);
}

Result<void> StrAppendFormatV(String& text, TextView format, FormatArguments arguments) {
  return FormatOntoString(text, format, arguments);
}

Result<void> StrAppendFormatV(AsciiString& text, AsciiView format, FormatArguments arguments) {
  return FormatOntoString(text, format, arguments);
}

Result<String> FormatV(TextView format, FormatArguments arguments) { return FormatNewString(format, arguments); }
Result<AsciiString> FormatV(AsciiView format, FormatArguments arguments) { return FormatNewString(format, arguments); }
