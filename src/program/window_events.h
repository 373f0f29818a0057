#pragma once
// The window-event handler: a close request minimises the window instead of closing it.

#include "shell/shell.h"

namespace zorvane {

// Acts only on a close request: minimises the window and refuses the close, so the page
// keeps its state. An undeliverable minimise stops the program.
void window_event_handle(const shell::WindowRef& window, shell::WindowEvent& event);

}  // namespace zorvane
