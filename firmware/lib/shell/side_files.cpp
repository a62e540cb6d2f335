#include "lib/shell/side_files.h"

#include <algorithm>
#include <array>

#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/shell/paths.h"

namespace {

constexpr std::array<UINT8, 8> kJournalMagic = {'O', 'R', 'V', 'X', 'R', 'E', 'P', 'L'};
constexpr std::array<UINT8, 8> kCommitMagic = {'O', 'R', 'V', 'X', 'D', 'O', 'N', 'E'};
constexpr UINT8 kJournalVersion = 1;
constexpr size_t kKeyDigits = 16;
// "~" KEY ".~" KIND [SALT]
constexpr size_t kShortestSideName = 1 + kKeyDigits + 3;

#pragma pack(push, 1)
struct JournalFixed {
  std::array<UINT8, 8> magic;
  UINT8 version;
  UINT8 salt;
  UINT16 length;  // of the target's name, in characters
  UINT64 stamp;   // of the replacement that wrote it
};
struct JournalCommit {
  std::array<UINT8, 8> magic;
  UINT64 attributes;
};
#pragma pack(pop)

// How every journal begins, and the most that its header takes: the longest name of a target.
constexpr auto kJournalStart = [] {
  std::array<UINT8, kJournalMagic.size() + 1> start{};
  std::ranges::copy(kJournalMagic, start.begin());
  start.back() = kJournalVersion;
  return start;
}();
constexpr size_t kLongestJournalHeader = sizeof(JournalFixed) + size_t{UINT16_MAX} * sizeof(CHAR16);

// The most characters that a volume gives one name.
constexpr size_t kLongestName = 255;

// Whether a journal's target is one name of the journal's own directory, as a volume holds it: no separator of either
// kind, no dot entry, no character that a name can't hold, and no dots or blanks at its end that a volume would drop.
// Only such a journal can be one that a replacement wrote; any other would lead a repair out of the directory.
bool IsPlainName(TextView name) {
  if (name.empty() || name.size() > kLongestName || name == u"." || name == u".." || AsCreated(name) != name) {
    return false;
  }
  return std::ranges::none_of(
      name, [](CHAR16 character) { return character < u' ' || TextView(u"\"*/:<>?\\|").contains(character); });
}

// FNV-1a, a byte at a time.
struct Fnv1a {
  void Mix(UINT64 byte) { hash = (hash ^ byte) * 0x100000001B3; }
  UINT64 hash = 0xCBF29CE484222325;
};

// What every volume that ignores case makes of a character of a name, whatever it folds beyond ASCII: ASCII letters
// in upper case, the dotless i, the long s and the Kelvin sign as the ASCII letters that they fold to, and every other
// character beyond ASCII as one and the same. Names that differ only there share their slots, which costs a slot at
// most, since each journal found is seen to as its own record says.
CHAR16 SkeletonOf(CHAR16 character) {
  switch (character) {
    case u'\u0131': return u'I';
    case u'\u017F': return u'S';
    case u'\u212A': return u'K';
    default: break;
  }
  if (character >= 0x80) return 0x80;
  return character >= u'a' && character <= u'z' ? static_cast<CHAR16>(character - u'a' + u'A') : character;
}

// Over the slot and the name's skeleton.
UINT64 KeyOf(TextView name, size_t slot) {
  Fnv1a key;
  key.Mix(slot);
  for (const CHAR16 character : name) {
    const CHAR16 folded = SkeletonOf(character);
    key.Mix(folded & 0xFF);
    key.Mix(folded >> 8);
  }
  return key.hash;
}

Result<String> NameOf(TextView directory, UINT64 key, CHAR16 kind, UINT8 salt) {
  std::array<CHAR16, kShortestSideName + 1> name{};
  name[0] = u'~';
  for (size_t i = 0; i < kKeyDigits; ++i) name[kKeyDigits - i] = u"0123456789ABCDEF"[(key >> (4 * i)) & 0xF];
  name[kKeyDigits + 1] = u'.';
  name[kKeyDigits + 2] = u'~';
  name[kKeyDigits + 3] = kind;
  size_t length = kShortestSideName;
  if (salt != 0) name[length++] = static_cast<CHAR16>(u'0' + salt - 1);
  return String::Join({directory, TextView(name.data(), length)});
}

struct TargetParts {
  TextView directory;  // up to and with the last backslash, if any
  TextView last;       // as it is created
};

Result<TargetParts> PartsOf(TextView target) {
  const size_t split = target.rfind(u'\\');
  const TextView directory = split == TextView::npos ? TextView() : target.substr(0, split + 1);
  const TextView last = AsCreated(split == TextView::npos ? target : target.substr(split + 1));
  if (last.empty()) return Error(EFI_INVALID_PARAMETER);
  return TargetParts{directory, last};
}

Result<Bytes> JournalHeader(TextView target, UINT8 salt, UINT64 stamp) {
  if (target.empty() || target.size() > UINT16_MAX) return Error(EFI_INVALID_PARAMETER);
  const JournalFixed fixed{kJournalMagic, kJournalVersion, salt, static_cast<UINT16>(target.size()), stamp};
  Bytes header;
  TRY(AppendBytes(header, fixed, target));
  return header;
}

}  // namespace

Result<void> WriteJournalHeader(FileRef journal, TextView target, UINT8 salt, UINT64 stamp) {
  return journal.Write(TRY(JournalHeader(target, salt, stamp)));
}

// New for each replacement: from the monotonic count, whose high half counts the boots, and the clock.
UINT64 NewJournalStamp() {
  // A firmware without a clock still has the count.
  UINT64 count = 0;
  if (EFI_ERROR(gBS->GetNextMonotonicCount(&count))) count = 0;
  EFI_TIME time{};
  if (gRT->GetTime == nullptr || EFI_ERROR(gRT->GetTime(&time, nullptr))) time = {};
  Fnv1a stamp;
  for (const ByteSpan part : {BytesOf(count), BytesOf(time)}) {
    for (const UINT8 byte : part) stamp.Mix(byte);
  }
  // None is 0, which marks a free place among the running.
  return stamp.hash != 0 ? stamp.hash : 1;
}

Result<void> WriteJournalCommitment(FileRef journal, UINT64 attributes) {
  const JournalCommit commit{kCommitMagic, attributes};
  return journal.Write(BytesOf(commit));
}

std::optional<JournalRecord> ParseJournal(ByteSpan bytes) {
  ByteReader reader(bytes);
  const Result<JournalFixed> fixed = reader.Read<JournalFixed>();
  if (!fixed || fixed->magic != kJournalMagic || fixed->version != kJournalVersion || fixed->length == 0 ||
      fixed->salt > kSideFileSalts) {
    return std::nullopt;
  }
  const Result<ByteSpan> name = reader.ReadBytes(size_t{fixed->length} * sizeof(CHAR16));
  if (!name) return std::nullopt;
  JournalRecord record{.salt = fixed->salt, .stamp = fixed->stamp};
  if (!record.target.Reserve(fixed->length)) return std::nullopt;
  for (size_t i = 0; i < fixed->length; ++i) {
    if (!record.target.Append(*ReadAt<CHAR16>(*name, i * sizeof(CHAR16)))) return std::nullopt;
  }
  if (!IsPlainName(record.target)) return std::nullopt;
  if (const Result<JournalCommit> commit = reader.Read<JournalCommit>(); commit && commit->magic == kCommitMagic) {
    record.committed = commit->attributes;
  }
  return record;
}

bool IsUnwrittenJournal(ByteSpan bytes, UINT64 attributes) {
  // A journal is a file: a directory of its name and attributes is a user's.
  if ((attributes & (kJournalAttributes | EFI_FILE_DIRECTORY)) != kJournalAttributes) return false;
  // A volume may make room for a write before it makes it: a stop in between leaves the header's room, zeroed.
  if (bytes.size() <= kLongestJournalHeader && std::ranges::all_of(bytes, [](UINT8 byte) { return byte == 0; })) {
    return true;
  }
  if (bytes.size() >= sizeof(JournalFixed)) return false;
  const size_t known = std::min(bytes.size(), kJournalStart.size());
  return BytesEqual(bytes.first(known), ByteSpan(kJournalStart).first(known));
}

Result<String> JournalOf(TextView target, size_t slot) {
  const auto [directory, last] = TRY(PartsOf(target));
  return NameOf(directory, KeyOf(last, slot), u'j', 0);
}

std::optional<size_t> SlotOfJournal(TextView journal, const JournalRecord& record) {
  const Result<TargetParts> parts = PartsOf(journal);
  if (!parts || !IsPlainName(record.target)) return std::nullopt;
  for (size_t slot = 0; slot < kJournalSlots; ++slot) {
    const Result<String> own = NameOf(parts->directory, KeyOf(record.target, slot), u'j', 0);
    if (own && own->View() == journal) return slot;
  }
  return std::nullopt;
}

Result<SideFiles> SideFilesOf(TextView target, size_t slot, UINT8 salt) {
  const auto [directory, last] = TRY(PartsOf(target));
  const UINT64 key = KeyOf(last, slot);
  return SideFiles{
      .journal = TRY(NameOf(directory, key, u'j', 0)),
      .fresh = TRY(NameOf(directory, key, u'n', salt)),
      .aside = TRY(NameOf(directory, key, u'o', salt)),
      .target = TRY(String::Join({directory, last})),
  };
}

bool LooksLikeSideFile(TextView name) {
  if (name.size() != kShortestSideName && name.size() != kShortestSideName + 1) return false;
  if (name[0] != u'~' || name.substr(kKeyDigits + 1, 2) != u".~") return false;
  for (const CHAR16 digit : name.substr(1, kKeyDigits)) {
    if (!CharIsHexDigit(digit)) return false;
  }
  const CHAR16 kind = name[kKeyDigits + 3];
  if (kind == u'j') return name.size() == kShortestSideName;
  return (kind == u'n' || kind == u'o') && (name.size() == kShortestSideName || CharIsDecimalDigit(name.back()));
}

namespace {

// The journal of that name in the directory, if it can be read and is one.
std::optional<JournalRecord> ReadJournal(FileRef directory, const String& name) {
  const Result<File> file = directory.Open(name.CStr());
  if (!file) return std::nullopt;
  const Result<Bytes> bytes = file->ReadAll();
  if (!bytes) return std::nullopt;
  return ParseJournal(*bytes);
}

}  // namespace

bool IsSideFile(FileRef directory, TextView entry) {
  if (!LooksLikeSideFile(entry)) return false;
  String journal;
  if (!journal.Append(entry.substr(0, kShortestSideName - 1)) || !journal.Append(u'j')) return false;
  const std::optional<JournalRecord> record = ReadJournal(directory, journal);
  if (!record || !SlotOfJournal(journal, *record)) return false;
  if (entry.size() == kShortestSideName) return record->salt == 0 || entry[kKeyDigits + 3] == u'j';
  return record->salt == entry.back() - u'0' + 1;
}

bool LooksLikeJournal(TextView name) {
  return LooksLikeSideFile(name) && name.size() == kShortestSideName && name.back() == u'j';
}

TextView LastNameOf(TextView path) {
  const size_t split = path.rfind(u'\\');
  return split == TextView::npos ? path : path.substr(split + 1);
}
