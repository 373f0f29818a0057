#pragma once
// The window's title follows the page's, `fallback` while the page has none (page_title.cpp).
// Main thread; the handler owns what it keeps.

#include <string>

#include "shell/internal.h"

namespace zorvane::shell {

void follow_page_title(Window& window, std::string fallback);

}  // namespace zorvane::shell
