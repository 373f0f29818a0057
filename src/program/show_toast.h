#pragma once

#include <string_view>

#include "shell/shell.h"

namespace zorvane {

// Queues a call of the page's toast function (page_globals::toast) with the message for
// evaluation in the window's page and returns at once; the script's result is not awaited.
// A page without the function just fails the evaluation.
void show_toast(const shell::WindowRef& window, std::string_view message);

// The same with a click action: `toast("<message>", "<download>");`, a toast that shows the
// saved download named by the token `download` when clicked.
void show_toast(const shell::WindowRef& window, std::string_view message, std::string_view download);

}  // namespace zorvane
