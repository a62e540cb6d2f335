#include "lib/load_option/load_option.h"

namespace {

struct Layout {
  UINT32 attributes;
  ByteSpan description;
  ByteSpan paths;
  DevicePathView first_path;
  ByteSpan optional_data;
};

// In bytes, with the terminator.
Result<size_t> LoadOptionDescriptionSize(ByteSpan bytes) {
  ByteReader reader(bytes);
  while (TRY(reader.Read<CHAR16>()) != 0) continue;
  return reader.Position();
}

Result<Layout> Survey(ByteSpan stored, LoadOption::Path need) {
  ByteReader reader(stored);
  const auto header = TRY(reader.Read<EFI_LOAD_OPTION>());
  const ByteSpan description = TRY(reader.ReadBytes(TRY(LoadOptionDescriptionSize(reader.Rest()))));
  const ByteSpan paths = TRY(reader.ReadBytes(header.FilePathListLength));
  const bool is_pathless = paths.empty() && need == LoadOption::Path::kOptional;
  const DevicePathView first_path = is_pathless ? DevicePathView() : TRY(DevicePathView::Parse(paths));
  return Layout{header.Attributes, description, paths, first_path, reader.Rest()};
}

}  // namespace

bool LoadOptionIsValid(ByteSpan stored) { return Survey(stored, LoadOption::Path::kRequired).Ok(); }

Result<LoadOption> LoadOption::Decode(ByteSpan stored, Path need) {
  const Result<Layout> layout = Survey(stored, need);
  if (!layout) return Error(EFI_VOLUME_CORRUPTED);

  LoadOption option{.attributes = layout->attributes, .has_path = !layout->paths.empty()};
  option.description = TRY(StringFromBytes(layout->description));
  option.optional_data = TRY(Bytes::Copy(layout->optional_data));
  if (option.has_path) {
    option.path = TRY(DevPathDuplicate(layout->first_path));
    option.further_paths = TRY(Bytes::Copy(layout->paths.subspan(option.path.size())));
  }
  return option;
}

Result<Bytes> LoadOption::Encode() const {
  const ByteSpan first_path = has_path ? path.bytes() : ByteSpan();
  const size_t paths_size = first_path.size() + further_paths.size();
  if (paths_size > UINT16_MAX || description.View().contains(u'\0')) return Error(EFI_INVALID_PARAMETER);

  const EFI_LOAD_OPTION header{attributes, static_cast<UINT16>(paths_size)};
  Bytes stored;
  TRY(AppendBytes(stored, header, description, u'\0', first_path, further_paths, optional_data));
  return stored;
}

Result<LoadOption> MakeLoadOption(TextView description, DeviceNodes path, ByteSpan optional_data) {
  LoadOption option;
  option.description = TRY(String::Copy(description));
  option.path = TRY(DevPathDuplicate(path));
  option.optional_data = TRY(Bytes::Copy(optional_data));
  return option;
}
