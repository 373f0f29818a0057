#pragma once
// The taskbar's attention (attention.cpp), main thread: asked for when a notification arrives
// while the window is not focused, cleared when it is. Keeps no state of its own.

#include "shell/internal.h"

namespace zorvane::shell {

void attach_attention(Window& window);
void request_attention(Window& window);

}  // namespace zorvane::shell
