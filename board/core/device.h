// How a device meets the core: power, polling and idling. For everything else a device uses gBS, gRT and gST.
#pragma once

#include <span>

#include "board/core/clock.h"
#include "uefi/base.h"

namespace board {

// One moment at which the running image has nothing to do. The core fills in the first group of fields and shows the
// record to every device; they answer in the second. The core then sleeps, or moves the fast clock on.
struct Idle {
  enum class Kind {
    kWait,   // WaitForEvent. The notification functions of the wait events have just run, to no effect.
    kStall,  // Stall.
    kSpin,   // A long run of fruitless polls: see NoteEmptyPoll.
  };

  Kind kind;
  std::span<const EFI_EVENT> events;  // What a kWait waits for.
  bool timed;                         // Time alone will end it: a stall, or an armed timer among `events`.

  // The device has just done something that the image may be waiting for, such as releasing a key: don't sleep.
  bool progressed = false;
  // Something may come from outside soon, so time must pass at its true rate even under the fast clock.
  bool hold_clock = false;
  // The image does nothing but poll this device, so a short stall may last some milliseconds to spare the processor.
  bool linger = false;

  // Ends the sleep when `descriptor` is ready for `poll_events` (POLLIN and so on).
  virtual void Watch(int descriptor, short poll_events) = 0;
  // Ends the sleep at `deadline`, a value of Now(), at the latest.
  virtual void WakeAt(Duration deadline) = 0;

 protected:
  ~Idle() = default;
};

// A part of the machine. The object lasts as long as the process, so what must outlive a reset (non-volatile variables,
// unread input, a TAP descriptor) is simply a member. Its constructor may use no UEFI service.
class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device() = default;

  // Installs the device's protocols. Runs at TPL_APPLICATION at power-on and after each reset, in the order in which
  // the devices were added, before any image. A device may fill in its members of *gST and *gRT; the core then seals
  // the tables' checksums.
  virtual void PowerOn() = 0;

  // Runs in the reverse order before a reset and before the process ends, perhaps from deep inside any service, at any
  // task priority. The core then forgets all handles, events and memory, so nothing need be uninstalled or closed; but
  // an owner of pool or of an event must be emptied here, while the services still work.
  virtual void PowerOff() {}

  // The device's interrupt. Runs at TPL_HIGH_LEVEL inside boot services, about once a millisecond and after each sleep.
  // It must not block, and of the boot services may use only SignalEvent.
  virtual void Poll() {}

  // Runs before each sleep, at the image's task priority.
  virtual void OnIdle(Idle& /*idle*/) {}
};

// Tells the core that an image polled a device (for a key, for a frame) and got nothing. Timers are serviced, and a
// long run of such polls with no other work between them counts as idling.
void NoteEmptyPoll();

// Tells the core that a device did work for an image, which ends a run of empty polls.
void EFIAPI NoteProgress();

// Pool that a protocol member hands to the image that called it, which will free it. Unlike the board's own pool it is
// charged to that image and can be made to fail by --fail-alloc. Null when there is no memory.
void* AllocateForCaller(size_t size);

}  // namespace board
