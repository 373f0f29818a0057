#pragma once
// The engine's sandbox for page processes (sandbox.cpp): on whenever it can work, with the
// extension's folder readable inside it; else off, with one line on standard error. Called at
// start-up, before the first view is made.

#include <webkit2/webkit2.h>

#include <filesystem>

namespace zorvane::shell {

void confine_page_processes(WebKitWebContext* context, const std::filesystem::path& extension_folder);

}  // namespace zorvane::shell
