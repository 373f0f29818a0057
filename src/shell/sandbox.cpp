// The engine's sandbox: WebKit runs each page process inside bubblewrap, which sees the
// system's folders read-only and nothing of the user's files. Page processes load the bridge
// extension, so its folder goes into the sandbox; the extension reads nothing else.

#include <unistd.h>

#include "core/sandbox.h"
#include "shell/sandbox.h"

namespace zorvane::shell {

void confine_page_processes(WebKitWebContext* context, const std::filesystem::path& extension_folder) {
  if (auto refusal = sandbox_refusal(geteuid(), probe_user_namespace)) {
    g_printerr("%s\n", refusal->c_str());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_add_path_to_sandbox(context, extension_folder.c_str(), TRUE);
}

}  // namespace zorvane::shell
