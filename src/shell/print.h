#pragma once
// Printing (print.cpp), main thread: the page's print requests and the print shortcut open the
// print dialog over the window; what was chosen last is a part of the window
// (Window::print_memory).

#include "shell/internal.h"

namespace zorvane::shell {

void attach_printing(Window& window);
void print_page(Window& window);

}  // namespace zorvane::shell
