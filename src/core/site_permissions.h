#pragma once
// Site permissions: what the user answered when a page of the wrapped site asked for
// notifications, location, camera, microphone or screen sharing, remembered per origin, and
// the decision taken on each request.
//
// The answers file is UTF-8 text, one answer a line: `allow|block <kind> <origin>`, for
// example `allow notifications https://mail.example.com`. Lines starting with '#' are notes.

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/user_dirs.h"
#include "core/access_rule.h"
#include "util/outcome.h"

namespace zorvane {

enum class PermissionKind { notifications, geolocation, camera, microphone, camera_and_microphone, screen_sharing };
enum class PermissionAnswer { allow, block };

// Keyed by origin ("https://host" or "https://host:port") and kind.
using PermissionMemory = std::map<std::pair<std::string, PermissionKind>, PermissionAnswer, std::less<>>;

// The word for the kind in the answers file, and back.
std::string_view permission_kind_name(PermissionKind kind);
std::optional<PermissionKind> permission_kind_from_name(std::string_view name);

// The origin of an http or https URL: lower-case scheme and host, the port only when it is
// not the scheme's default. Nothing for any other URL.
std::optional<std::string> origin_of_url(std::string_view url);

enum class PermissionVerdict {
  refuse,  // not the wrapped site, or the user blocked it before
  ask,     // the wrapped site, no answer yet
  grant,   // the user allowed it before
};

struct PermissionDecision {
  PermissionVerdict verdict = PermissionVerdict::refuse;
  std::string origin;  // empty when the page has no http(s) origin
  // Who asks, for the prompt: the host, or the whole origin when its scheme or port differ
  // from the start page's.
  std::string asker;
  std::string_view refusal;  // why it was refused, for the log
};

// The wrapped site is a page whose host equals a remote-access rule's domain letter for
// letter (subdomains do not match) in a window that rule lists, over https, or over http
// when the window's start page is itself plain http (the bridge's rule, plain_http_trusted).
PermissionDecision decide_permission(std::string_view page_url, std::string_view window_label,
                                     std::string_view start_page, PermissionKind kind,
                                     std::span<const RemoteAccessRule> rules, const PermissionMemory& memory);

// The notification answers handed to the web view before any page loads. Only the wrapped
// site's origins are allowed (a host that is a rule's domain, over a scheme the bridge trusts
// with `start_page`): an answer kept from a build for another domain, or added to the file by
// hand, lets no other site show notifications.
struct NotificationOrigins {
  std::vector<std::string> allowed;
  std::vector<std::string> blocked;
};
NotificationOrigins notification_origins(const PermissionMemory& memory, std::span<const RemoteAccessRule> rules,
                                         std::string_view start_page);

// "<asker> wants to show notifications" and so on.
std::string permission_prompt_text(std::string_view asker, PermissionKind kind);

// Lines that do not read as an answer are skipped; of two answers for the same origin and
// kind the later one wins. Safe on any bytes.
PermissionMemory decode_permissions(std::string_view text);
std::string encode_permissions(const PermissionMemory& memory);

inline constexpr std::string_view permissions_file_name = "site-permissions";
inline constexpr std::size_t permissions_file_limit = 1 << 20;

// <data home>/<identifier>/site-permissions, next to the web view's own site data.
std::optional<std::filesystem::path> permissions_file(const EnvLookup& env, std::string_view identifier);

// Empty when the file is missing, is not a regular file, or is larger than the limit; a file
// that is there but not read is logged with the reason.
PermissionMemory load_permissions_file(const std::filesystem::path& file);

// Written to a temporary file in the same folder, flushed to disk, then renamed over the old
// one, so a crash leaves either the old answers or the new ones.
Outcome<> save_permissions_file(const std::filesystem::path& file, const PermissionMemory& memory);

}  // namespace zorvane
