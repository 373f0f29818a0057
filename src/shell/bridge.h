#pragma once
// The script bridge, UI side (bridge.cpp), main thread: the web process extension that
// installs the page-side object, found next to the program; and the view's side, which applies
// the remote access rule to every call and answers each exactly once, from any thread.

#include <filesystem>
#include <string>

#include "shell/internal.h"

namespace zorvane::shell {

// Returns the folder the extension is loaded from.
Outcome<std::filesystem::path> load_bridge_extension(WebKitWebContext* context, const std::string& application_id);
void attach_bridge(const AppHandle& app, Window& window);
// Answers every bridge call from the view's pages with a refusal giving `reason`.
void refuse_bridge(WebKitWebView* view, std::string reason);

}  // namespace zorvane::shell
