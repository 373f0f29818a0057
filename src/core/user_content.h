#pragma once
// Where the wrapped site's own style sheets and scripts apply, and the user's own files.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_dirs.h"
#include "shell/settings.h"
#include "util/outcome.h"

namespace zorvane::shell {

// The engine's URL patterns ("https://example.org/*") of the pages of a window labelled
// `window_label` that the remote access rule admits: the host of a rule listing the window,
// letter for letter and on any port, over https, and over http too when the window's start
// page is itself plain http. A frame is matched by its own document's address, so a frame of
// another host never matches. Empty when no rule lists the window.
std::vector<std::string> wrapped_site_patterns(std::span<const RemoteAccessRule> rules, std::string_view window_label,
                                               std::string_view start_page);

// The user's own style sheet and script in a configuration folder (the app's, or a
// profile's).
struct UserFiles {
  std::filesystem::path style_sheet;  // user.css
  std::filesystem::path script;       // user.js
};
UserFiles user_files(const std::filesystem::path& config_folder);

inline constexpr std::size_t user_file_size_limit = 1024 * 1024;

// A user file's text: nothing when there is no file; refused (with the reason) when it is not
// a regular file of at most user_file_size_limit bytes or cannot be read. Never waits: a FIFO is
// refused at once.
Outcome<std::optional<std::string>> read_user_file(const std::filesystem::path& file);

}  // namespace zorvane::shell
