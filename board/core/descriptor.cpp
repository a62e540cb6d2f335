/*
 * Wraps the host's file calls so that interrupted or partial transfers are carried on, and turns
 * errno into EFI statuses. The positioned transfers report failure through Result; WriteAll keeps
 * it to itself.
 */
#include "board/core/descriptor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace board {

Descriptor::~Descriptor() {
  if (number_ >= 0) close(number_);
}

// Call it right after the failure, since any later library call may change errno.
EFI_STATUS StatusOfErrno() {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return EFI_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY: return EFI_ACCESS_DENIED;
    case EROFS: return EFI_WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return EFI_VOLUME_FULL;
    case ENAMETOOLONG: return EFI_INVALID_PARAMETER;
    case ENOMEM:
    case EMFILE:
    case ENFILE: return EFI_OUT_OF_RESOURCES;
    default: return EFI_DEVICE_ERROR;
  }
}

Result<void> CheckHost(int result) {
  if (result < 0) return Error(StatusOfErrno());
  return {};
}

// If 100 bytes are wanted and the first pread gives 60, the next asks for 40 at offset + 60. EINTR
// leaves `done` alone and tries again.
Result<size_t> ReadFully(int descriptor, off_t offset, std::span<UINT8> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = pread(descriptor, &buffer[done], buffer.size() - done, offset + static_cast<off_t>(done));
    // End of file is no error: the caller sees it as a count below the buffer's size.
    if (count == 0) break;
    if (count < 0 && errno != EINTR) return Error(StatusOfErrno());
    if (count > 0) done += static_cast<size_t>(count);
  }
  return done;
}

Result<void> WriteFully(int descriptor, off_t offset, std::span<const UINT8> bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count = pwrite(descriptor, &bytes[done], bytes.size() - done, offset + static_cast<off_t>(done));
    if (count < 0 && errno != EINTR) return Error(StatusOfErrno());
    if (count > 0) done += static_cast<size_t>(count);
  }
  return {};
}

void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = write(descriptor, text.data(), text.size());
    if (count >= 0) {
      text.remove_prefix(static_cast<size_t>(count));
    } else if (errno == EAGAIN) {
      // A non-blocking descriptor is full. Wait without limit until it takes more; the outcome of
      // poll doesn't matter, as write is tried again anyway.
      pollfd request{.fd = descriptor, .events = POLLOUT, .revents = 0};
      poll(&request, 1, -1);
    } else if (errno != EINTR) {
      return;
    }
  }
}

}  // namespace board
