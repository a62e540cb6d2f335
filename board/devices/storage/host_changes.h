// Which of the host's directories have changed their names, learnt without a call to the host while none has.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "board/core/descriptor.h"

namespace board {

// The host queues a note of each change to a watched directory's names, and the kernel tells of each note in a ring
// that this process shares with it, by work that it leaves to the thread that started the watching: before the call
// that made the change returns, where that thread made it, and otherwise before that thread's next call returns.
// Whatever that thread learns of a change, it learns by a call, so its look at the ring that finds nothing new proves
// that nothing it could know of has changed. Only that thread looks.
class HostChanges {
 public:
  // Empty where the host can't watch or share a ring.
  static std::unique_ptr<HostChanges> Start();
  ~HostChanges();
  HostChanges(const HostChanges&) = delete;
  HostChanges& operator=(const HostChanges&) = delete;

  // A watch of the directory open at `directory`, from now on. Empty where its file system may change in ways that the
  // kernel learns of late or never, as a network's does, or where the host refuses the watch. The host gives a
  // directory that has a watch already that same watch.
  std::optional<int> Watch(const Descriptor& directory);
  void Unwatch(int watch);

  // What changed since the last look. `everything` is set where notes were lost, and then every watched directory may
  // have changed; it stays set once the ring itself fails.
  struct Changed {
    bool everything = false;
    std::span<const int> watches;
  };
  Changed Look();

 private:
  struct Ring;
  HostChanges(Descriptor notes, std::unique_ptr<Ring> ring);
  void ReadNotes(Changed& changed);

  Descriptor notes_;
  std::unique_ptr<Ring> ring_;
  bool failed_ = false;
  std::vector<int> changed_;  // What Look hands out.
};

}  // namespace board
