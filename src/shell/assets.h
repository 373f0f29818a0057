#pragma once
// The asset bundle under the asset scheme, the application's own secure origin (assets.cpp).
// Registered once on the web context at start-up; requests are answered on the main thread,
// large files decoded on a worker.

#include <webkit2/webkit2.h>

#include "shell/settings.h"

namespace zorvane::shell {

// `settings` outlives the context.
void register_asset_scheme(WebKitWebContext* context, const Settings& settings);

}  // namespace zorvane::shell
