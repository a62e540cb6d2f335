#include "lib/shell/paths.h"

#include "lib/base/path.h"
#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/services/collation.h"
#include "lib/shell/binding.h"

namespace {

constexpr CHAR16 kSeparator = u'\\';

bool BeginsAtRoot(TextView path) { return path.starts_with(kSeparator) || path.starts_with(u'/'); }

Result<EFI_HANDLE> VolumeOf(TextView absolute) {
  const String mapping = TRY(String::Copy(MappingOf(absolute)));
  const EFI_DEVICE_PATH_PROTOCOL* path = gShellLibProtocol->GetDevicePathFromMap(mapping.CStr());
  EFI_HANDLE volume = nullptr;
  if (path == nullptr || EFI_ERROR(gBS->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &path, &volume))) {
    return Error(EFI_NO_MAPPING);
  }
  return volume;
}

}  // namespace

Result<String> PutBehind(TextView directory, TextView path) {
  return BeginsAtRoot(path) ? String::Join({MappingOf(directory), path}) : String::Join({directory, u"\\", path});
}

Result<String> WithMapping(TextView path) {
  if (path.contains(u':')) return String::Copy(path);
  const std::optional<TextView> current = ShellLibGetCurDir();
  if (!current || !current->contains(u':')) return Error(EFI_NO_MAPPING);
  return PutBehind(*current, path);
}

Result<String> AbsolutePath(TextView path) {
  String absolute = TRY(WithMapping(path));
  const TextView mapping = MappingOf(absolute);
  if (mapping.contains(kSeparator) || mapping.contains(u'/')) return Error(EFI_NO_MAPPING);
  TRY(absolute.Insert(mapping.size(), u"\\"));
  PathNormalize(absolute);
  if (absolute.back() == kSeparator && PathOnVolume(absolute).size() > 1) absolute.Truncate(absolute.size() - 1);
  return absolute;
}

Result<String> JoinPath(TextView directory, TextView name) {
  if (directory.ends_with(kSeparator)) directory.remove_suffix(1);
  if (name.starts_with(kSeparator)) name.remove_prefix(1);
  return String::Join({directory, u"\\", name});
}

TextView MappingOf(TextView absolute) { return Left(absolute, absolute.find(u':') + 1); }

TextView PathOnVolume(TextView absolute) { return Mid(absolute, MappingOf(absolute).size()); }

TextView ParentOf(TextView absolute) {
  const size_t separator = absolute.rfind(kSeparator);
  return Left(absolute, separator == MappingOf(absolute).size() ? separator + 1 : separator);
}

TextView LastItemOf(TextView absolute) { return Mid(absolute, absolute.rfind(kSeparator) + 1); }

TextView AsCreated(TextView path) {
  const TextView trimmed = Left(path, path.find_last_not_of(u". ") + 1);
  return trimmed.empty() || TextView(u"\\/:").contains(trimmed.back()) ? path : trimmed;
}

Result<Location> Location::Find(TextView path) {
  Location location;
  location.path_ = TRY(AbsolutePath(path));
  location.volume_ = TRY(VolumeOf(location.path_));
  TRY(location.FollowItems());
  if (!location.Exists() && AsCreated(location.path_) != location.Path()) return Find(AsCreated(location.path_));
  return location;
}

Result<void> Location::FollowItems() {
  File reached = TRY(OpenVolume());
  info_ = TRY(reached.Info());
  for (const TextView item : Split(NameOnVolume(), kSeparator)) {
    if (item.empty()) continue;
    parent_exists_ = IsDirectory();
    info_.reset();
    TRY(items_.Append(TRY(String::Copy(item))));
    if (!parent_exists_) continue;
    Result<File> next = reached.Open(items_.back().CStr());
    if (next.Status() == EFI_NOT_FOUND) continue;
    reached = TRY(next);
    info_ = TRY(reached.Info());
    if (!info_->Name().empty()) TRY(items_.back().Assign(info_->Name()));
  }
  return {};
}

Result<String> Location::NameAsOnVolume() const {
  if (items_.empty()) return String::Copy(u"\\");
  String name;
  for (const String& item : items_) {
    TRY(name.Append(u'\\'));
    TRY(name.Append(item.View()));
  }
  return name;
}

bool Location::Contains(const Location& other) const {
  if (!IsOnVolumeOf(other) || items_.size() > other.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (CompareStringsNoCase(items_[i].CStr(), other.items_[i].CStr()) != 0) return false;
  }
  return true;
}

Result<File> Location::Open(UINT64 mode, UINT64 attributes) const {
  return TRY(OpenVolume()).Open(CStrOf(NameOnVolume()), mode, attributes);
}

Result<bool> HoldsCurrentDirectory(const Location& location) {
  const Result<Location> current = Location::Find(u".");
  if (current.Status() == EFI_OUT_OF_RESOURCES) return Error(current.Status());
  // One that is unset, or on a medium that has gone, is nowhere.
  return current && location.Contains(*current);
}
