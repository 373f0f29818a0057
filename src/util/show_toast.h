#pragma once

#include <string_view>

#include "shell/shell.h"

namespace zorvane {

// Queues `kovaToast("<message>");` for evaluation in the window's page and returns at once;
// the script's result is not awaited. A page without kovaToast just fails the evaluation.
void show_toast(const shell::WindowRef& window, std::string_view message);

}  // namespace zorvane
