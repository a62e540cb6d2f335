// The mouse, as a cell that moves within a rectangle, and the selection that dragging it makes.
#pragma once

#include <optional>

#include "shell/commands/debug/editors/screen.h"

namespace shell::debug1::editors {

// A change of the mouse. There is one for every state in which it has moved, or its left button is or was down.
struct PointerEvent {
  bool has_moved;
  bool was_down;
  bool is_down;
};

class Pointer {
 public:
  // Takes the console's own device, or else the first that there is. The corners belong to the rectangle.
  void Start(const Screen& screen, Place top_left, Place bottom_right);

  bool IsPresent() const { return device_ != nullptr; }
  std::optional<PointerEvent> Poll();

  Place Cell() const { return {vertical_.cell, horizontal_.cell}; }
  void MoveTo(Place cell);

 private:
  struct Axis {
    void Move(INT32 counts, UINT64 resolution);

    size_t screen_cells = 0;
    size_t first = 0;
    size_t last = 0;
    size_t cell = 0;
    INT64 rest = 0;  // counts that have not yet added up to a cell
  };

  EFI_SIMPLE_POINTER_PROTOCOL* device_ = nullptr;
  Axis horizontal_;
  Axis vertical_;
  bool is_down_ = false;
};

// Two places of a document, the end never before the start. Either may be set without the other.
class Selection {
 public:
  std::optional<Place> Start() const { return start_; }
  std::optional<Place> End() const { return end_; }
  // Both refuse a place on the wrong side of the other.
  bool SetStart(Place place);
  bool SetEnd(Place place);
  void Clear() { start_ = end_ = std::nullopt; }

  // Follows an event that has left the document's cursor at `cursor`.
  void Follow(PointerEvent event, Place cursor);

 private:
  enum class Drag { kNone, kPressed, kMoving };

  std::optional<Place> start_;
  std::optional<Place> end_;
  Drag drag_ = Drag::kNone;
  Place pressed_at_;
};

}  // namespace shell::debug1::editors
