#pragma once
// A window covered entirely by others hides its page as a minimised one does (occlusion.cpp).
// Main thread, before the window is realized; the handler owns its state.

#include "shell/internal.h"

namespace zorvane::shell {

void attach_occlusion(Window& window);

}  // namespace zorvane::shell
