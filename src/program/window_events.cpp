/*
 * Turns each close request into putting the window away, so the window is never closed.
 */
#include "program/window_events.h"

#include "util/fatal.h"

namespace zorvane {

void window_event_handle(const shell::WindowRef& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  if (!shell::put_away(window)) fatal_without_text();
  // The close is refused only after put_away succeeded, since a failure has already ended the
  // program in fatal_without_text.
  event.close_prevented = true;
}

}  // namespace zorvane
