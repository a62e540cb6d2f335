#include "lib/base/path.h"

#include "lib/base/text.h"

namespace {

constexpr CHAR16 kSeparator = u'\\';

// Rewrites a path over itself. The result never grows, so writing cannot overtake reading.
class PathWriter {
 public:
  PathWriter(CHAR16* text, size_t start, bool is_rooted)
      : text_(text), start_(start), end_(start), is_rooted_(is_rooted) {}

  void Add(TextView item, bool has_separator) {
    if (item == u"..") {
      if (!Climb() && !is_rooted_) Write(item, has_separator);
    } else if (!item.empty() && (item != u"." || (end_ == start_ && !is_rooted_))) {
      Write(item, has_separator);
    }
  }

  size_t end() const { return end_; }

 private:
  // Removes the last item. False when that did not lead one directory up.
  bool Climb() {
    if (end_ == start_) return false;
    size_t last = end_ - 1;
    while (last > start_ && text_[last - 1] != kSeparator) --last;
    const TextView item(text_ + last, end_ - 1 - last);
    if (item == u"..") return false;
    end_ = last;
    return item != u".";
  }

  void Write(TextView item, bool has_separator) {
    for (const CHAR16 character : item) text_[end_++] = character;
    if (has_separator) text_[end_++] = kSeparator;
  }

  CHAR16* text_;
  size_t start_;
  size_t end_;
  bool is_rooted_;
};

// The length of "FS0:" in "FS0:\a" and "FS0:a"; 0 without a volume name.
size_t VolumeLength(TextView path) {
  const auto [name, rest, found] = SplitOnce(SplitOnce(path, kSeparator).before, u':');
  return found ? name.size() + 1 : 0;
}

}  // namespace

bool PathCutLastItem(String& path) {
  if (path.empty()) return false;
  const size_t separator = Left(path, path.size() - 1).rfind(kSeparator);
  if (separator == TextView::npos) return false;
  path.Truncate(separator + 1);
  return true;
}

void PathNormalize(String& path) {
  CHAR16* const text = path.data();
  for (size_t i = 0; i < path.size(); ++i) {
    if (text[i] == u'/') text[i] = kSeparator;
  }
  const size_t volume = VolumeLength(path);
  if (volume == path.size()) return;
  const bool is_rooted = text[volume] == kSeparator;
  const size_t start = is_rooted ? volume + 1 : volume;

  PathWriter writer(text, start, is_rooted);
  for (TextView rest = Mid(path, start); !rest.empty();) {
    const auto [item, after, has_separator] = SplitOnce(rest, kSeparator);
    writer.Add(item, has_separator);
    rest = after;
  }
  if (writer.end() == volume) writer.Add(u".", false);
  path.Truncate(writer.end());
}
