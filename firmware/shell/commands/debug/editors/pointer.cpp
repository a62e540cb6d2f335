#include "shell/commands/debug/editors/pointer.h"

#include "lib/services/protocol.h"

namespace shell::debug1::editors {

void Pointer::Start(const Screen& screen, Place top_left, Place bottom_right) {
  horizontal_ = {.screen_cells = screen.Columns(), .first = top_left.column, .last = bottom_right.column};
  vertical_ = {.screen_cells = screen.Rows(), .first = top_left.row, .last = bottom_right.row};
  MoveTo(top_left);
  device_ = FindProtocol<EFI_SIMPLE_POINTER_PROTOCOL>(gST->ConsoleInHandle);
  if (device_ == nullptr) device_ = FindProtocol<EFI_SIMPLE_POINTER_PROTOCOL>();
}

std::optional<PointerEvent> Pointer::Poll() {
  EFI_SIMPLE_POINTER_STATE state = {};
  if (device_ == nullptr || device_->GetState(device_, &state) != EFI_SUCCESS) return std::nullopt;
  horizontal_.Move(state.RelativeMovementX, device_->Mode->ResolutionX);
  vertical_.Move(state.RelativeMovementY, device_->Mode->ResolutionY);
  const PointerEvent event = {.has_moved = state.RelativeMovementX != 0 || state.RelativeMovementY != 0,
                              .was_down = is_down_,
                              .is_down = state.LeftButton != 0};
  is_down_ = event.is_down;
  if (!event.has_moved && !event.was_down && !event.is_down) return std::nullopt;
  return event;
}

void Pointer::MoveTo(Place cell) {
  horizontal_.cell = std::clamp(cell.column, horizontal_.first, horizontal_.last);
  vertical_.cell = std::clamp(cell.row, vertical_.first, vertical_.last);
}

void Pointer::Axis::Move(INT32 counts, UINT64 resolution) {
  constexpr INT64 kMillimetresAcrossScreen = 50;
  if (counts == 0 || resolution == 0) return;
  const INT64 counts_across = kMillimetresAcrossScreen * static_cast<INT64>(std::min<UINT64>(resolution, INT32_MAX));
  const INT64 scaled = (rest + counts) * static_cast<INT64>(screen_cells);
  rest = scaled % counts_across / static_cast<INT64>(screen_cells);
  const INT64 target = static_cast<INT64>(cell) + scaled / counts_across;
  cell = static_cast<size_t>(std::clamp(target, static_cast<INT64>(first), static_cast<INT64>(last)));
}

bool Selection::SetStart(Place place) {
  if (end_ && *end_ < place) return false;
  start_ = place;
  return true;
}

bool Selection::SetEnd(Place place) {
  if (start_ && place < *start_) return false;
  end_ = place;
  return true;
}

void Selection::Follow(PointerEvent event, Place cursor) {
  if (drag_ == Drag::kMoving && !SetEnd(cursor)) end_.reset();
  if (!event.is_down) {
    if (drag_ == Drag::kMoving && !end_) Clear();
    drag_ = Drag::kNone;
  } else if (!event.was_down) {
    pressed_at_ = cursor;
    drag_ = Drag::kPressed;
  } else if (drag_ == Drag::kPressed && event.has_moved) {
    start_ = pressed_at_;
    end_.reset();
    drag_ = Drag::kMoving;
  }
}

}  // namespace shell::debug1::editors
