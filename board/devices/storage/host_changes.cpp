#include "board/devices/storage/host_changes.h"

#include <linux/io_uring.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace board {
namespace {

// The changes of a directory's names. A directory that is itself deleted or moved gets its note too, so that nothing
// of it is trusted after.
constexpr uint32_t kNamesChange = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr unsigned kRingNotices = 1024;
constexpr uint64_t kPollTag = 1;

// The file systems whose every change the kernel makes itself, and so notes as it makes it.
constexpr std::array<__fsword_t, 6> kLocalFileSystems = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC,
                                                         TMPFS_MAGIC,      F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC};

template <typename Value>
Value* At(void* base, uint32_t offset) {
  return reinterpret_cast<Value*>(static_cast<char*>(base) + offset);
}

// A mapping of the ring's memory, given back when it ends.
class Mapping {
 public:
  Mapping() = default;
  Mapping(int ring, size_t size, off_t offset)
      : base_(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, offset)), size_(size) {
    if (base_ == MAP_FAILED) base_ = nullptr;
  }
  Mapping(Mapping&& other) noexcept
      : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Mapping& operator=(Mapping&& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~Mapping() {
    if (base_ != nullptr) munmap(base_, size_);
  }

  void* get() const { return base_; }

 private:
  void* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

// A ring of one poll of the notes, which stays armed and tells of every note queued.
struct HostChanges::Ring {
  Descriptor descriptor;
  Mapping submissions;  // Also the completions, where the kernel maps both at once.
  Mapping completions;
  Mapping entries;

  uint32_t* submission_tail;
  uint32_t submission_mask;
  uint32_t* submission_array;
  uint32_t* submission_flags;
  io_uring_sqe* submission_entries;
  uint32_t* completion_head;
  uint32_t* completion_tail;
  uint32_t completion_mask;
  io_uring_cqe* completion_entries;

  static std::unique_ptr<Ring> Make() {
    io_uring_params parameters{};
    parameters.flags = IORING_SETUP_CQSIZE;
    parameters.cq_entries = kRingNotices;
    Descriptor descriptor(static_cast<int>(syscall(__NR_io_uring_setup, 1, &parameters)));
    if (!descriptor) return nullptr;
    const size_t submissions_size = parameters.sq_off.array + parameters.sq_entries * sizeof(uint32_t);
    const size_t completions_size = parameters.cq_off.cqes + parameters.cq_entries * sizeof(io_uring_cqe);
    const bool one_mapping = (parameters.features & IORING_FEAT_SINGLE_MMAP) != 0;

    auto ring = std::make_unique<Ring>();
    ring->submissions =
        Mapping(descriptor.get(), one_mapping ? std::max(submissions_size, completions_size) : submissions_size,
                IORING_OFF_SQ_RING);
    if (!one_mapping) ring->completions = Mapping(descriptor.get(), completions_size, IORING_OFF_CQ_RING);
    ring->entries = Mapping(descriptor.get(), parameters.sq_entries * sizeof(io_uring_sqe), IORING_OFF_SQES);
    void* completions = one_mapping ? ring->submissions.get() : ring->completions.get();
    if (ring->submissions.get() == nullptr || completions == nullptr || ring->entries.get() == nullptr) return nullptr;

    void* submissions = ring->submissions.get();
    ring->submission_tail = At<uint32_t>(submissions, parameters.sq_off.tail);
    ring->submission_mask = *At<uint32_t>(submissions, parameters.sq_off.ring_mask);
    ring->submission_array = At<uint32_t>(submissions, parameters.sq_off.array);
    ring->submission_flags = At<uint32_t>(submissions, parameters.sq_off.flags);
    ring->submission_entries = static_cast<io_uring_sqe*>(ring->entries.get());
    ring->completion_head = At<uint32_t>(completions, parameters.cq_off.head);
    ring->completion_tail = At<uint32_t>(completions, parameters.cq_off.tail);
    ring->completion_mask = *At<uint32_t>(completions, parameters.cq_off.ring_mask);
    ring->completion_entries = At<io_uring_cqe>(completions, parameters.cq_off.cqes);
    ring->descriptor = std::move(descriptor);
    return ring;
  }

  int Enter(unsigned submitted, unsigned flags) const {
    return static_cast<int>(syscall(__NR_io_uring_enter, descriptor.get(), submitted, 0, flags, nullptr, 0));
  }

  // Asks for a notice each time a note is queued at `notes`, for as long as the kernel keeps the poll.
  bool Poll(int notes) {
    const uint32_t tail = *submission_tail;
    const uint32_t index = tail & submission_mask;
    io_uring_sqe& entry = submission_entries[index];
    entry = {};
    entry.opcode = IORING_OP_POLL_ADD;
    entry.fd = notes;
    entry.poll32_events = POLLIN;
    entry.len = IORING_POLL_ADD_MULTI;
    entry.user_data = kPollTag;
    submission_array[index] = index;
    __atomic_store_n(submission_tail, tail + 1, __ATOMIC_RELEASE);
    return Enter(1, 0) == 1;
  }

  // Takes the notices that the ring holds, and those that it had no room for. Tells whether the poll still stands,
  // and whether it failed.
  struct Taken {
    bool any = false;
    bool ended = false;
    bool failed = false;
  };
  Taken Take() {
    Taken taken;
    for (;;) {
      uint32_t head = *completion_head;
      const uint32_t tail = __atomic_load_n(completion_tail, __ATOMIC_ACQUIRE);
      for (; head != tail; ++head) {
        const io_uring_cqe& notice = completion_entries[head & completion_mask];
        taken.any = true;
        if ((notice.flags & IORING_CQE_F_MORE) == 0) taken.ended = true;
        if (notice.res < 0) taken.failed = true;
      }
      __atomic_store_n(completion_head, head, __ATOMIC_RELEASE);
      if ((__atomic_load_n(submission_flags, __ATOMIC_ACQUIRE) & IORING_SQ_CQ_OVERFLOW) == 0) return taken;
      // The notices that found no room wait in the kernel until they are asked for.
      if (Enter(0, IORING_ENTER_GETEVENTS) < 0) {
        taken.failed = true;
        return taken;
      }
    }
  }
};

std::unique_ptr<HostChanges> HostChanges::Start() {
  Descriptor notes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!notes) return nullptr;
  std::unique_ptr<Ring> ring = Ring::Make();
  if (!ring || !ring->Poll(notes.get())) return nullptr;
  return std::unique_ptr<HostChanges>(new HostChanges(std::move(notes), std::move(ring)));
}

HostChanges::HostChanges(Descriptor notes, std::unique_ptr<Ring> ring)
    : notes_(std::move(notes)), ring_(std::move(ring)) {}

HostChanges::~HostChanges() = default;

std::optional<int> HostChanges::Watch(const Descriptor& directory) {
  struct statfs file_system{};
  if (fstatfs(directory.get(), &file_system) != 0 ||
      std::ranges::find(kLocalFileSystems, file_system.f_type) == kLocalFileSystems.end()) {
    return std::nullopt;
  }
  // The kernel watches by path only, and this one leads to the very directory that is open.
  const std::string path = "/proc/self/fd/" + std::to_string(directory.get());
  const int watch = inotify_add_watch(notes_.get(), path.c_str(), kNamesChange | IN_ONLYDIR);
  if (watch < 0) return std::nullopt;
  return watch;
}

void HostChanges::Unwatch(int watch) { inotify_rm_watch(notes_.get(), watch); }

HostChanges::Changed HostChanges::Look() {
  changed_.clear();
  Changed changed{.everything = failed_};
  if (failed_) return changed;
  const Ring::Taken taken = ring_->Take();
  if (taken.any) ReadNotes(changed);
  if (taken.failed || (taken.ended && !ring_->Poll(notes_.get()))) failed_ = true;
  changed.everything |= failed_;
  changed.watches = changed_;
  return changed;
}

// A read that leaves room for another note has taken every note queued before it. One queued after it has its own
// notice in the ring.
void HostChanges::ReadNotes(Changed& changed) {
  constexpr size_t kLargestNote = sizeof(inotify_event) + NAME_MAX + 1;
  alignas(inotify_event) std::array<char, 16 * kLargestNote> buffer;
  for (;;) {
    const ssize_t size = read(notes_.get(), buffer.data(), buffer.size());
    if (size < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) failed_ = true;
      return;
    }
    for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(size);) {
      inotify_event note;
      std::memcpy(&note, buffer.data() + at, sizeof(note));
      if ((note.mask & IN_Q_OVERFLOW) != 0) changed.everything = true;
      if (note.wd >= 0 && (note.mask & (kNamesChange | IN_IGNORED)) != 0) changed_.push_back(note.wd);
      at += sizeof(inotify_event) + note.len;
    }
    if (static_cast<size_t>(size) + kLargestNote <= buffer.size()) return;
  }
}

}  // namespace board
