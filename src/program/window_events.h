#pragma once
// The window-event handler: a close request hides the window to the tray, or minimises it where
// there is no tray, instead of closing it.

#include "shell/shell.h"

namespace zorvane {

// Acts only on a close request: puts the window away (to the tray, else minimised) and refuses
// the close, so the page keeps its state. An undeliverable request stops the program.
void window_event_handle(const shell::WindowRef& window, shell::WindowEvent& event);

}  // namespace zorvane
