// Decides whether a page may show notifications or use location, camera, microphone or screen
// sharing, and keeps the user's answers as text. parse_origin reduces a URL to its lower-case
// http(s) origin, scheme, host and port. decide_permission and notification_origins test that
// result against the remote-access rules through wrapped_origin, then look up the origin and kind
// in a PermissionMemory. decode_permissions and encode_permissions turn that map into the file's
// lines and back. load_permissions_file and save_permissions_file move the text to and from disk.
#define G_LOG_DOMAIN "zorvane-permissions"

#include "core/site_permissions.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/access_rule.h"
#include "util/i18n.h"
#include "util/small_file.h"

namespace zorvane {
namespace {

// Both name lookups below scan this table. Its words are what the answers file stores, so renaming
// one makes decode_permissions skip every saved line of that kind.
constexpr std::array<std::pair<PermissionKind, std::string_view>, 6> kind_names{{
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::geolocation, "geolocation"},
    {PermissionKind::camera, "camera"},
    {PermissionKind::microphone, "microphone"},
    {PermissionKind::camera_and_microphone, "camera+microphone"},
    {PermissionKind::screen_sharing, "screen-sharing"},
}};

struct ParsedOrigin {
  std::string origin;
  std::string scheme;
  std::string host;
  int port = 0;  // the scheme's default when none is given
};

std::optional<ParsedOrigin> parse_origin(std::string_view url) {
  std::string text(url);
  g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::nullopt;
  g_autofree char* scheme = g_ascii_strdown(g_uri_get_scheme(parsed), -1);
  const char* host = g_uri_get_host(parsed);
  if (host == nullptr || *host == '\0') return std::nullopt;
  int default_port = 0;
  if (std::strcmp(scheme, "http") == 0) {
    default_port = 80;
  } else if (std::strcmp(scheme, "https") == 0) {
    default_port = 443;
  } else {
    return std::nullopt;
  }
  g_autofree char* lower_host = g_ascii_strdown(host, -1);
  int port = g_uri_get_port(parsed);
  ParsedOrigin result{std::string(scheme) + "://", scheme, lower_host, port == -1 ? default_port : port};
  // GUri drops the brackets of an IPv6 literal; the origin keeps them.
  bool ipv6 = std::strchr(lower_host, ':') != nullptr;
  result.origin += ipv6 ? "[" + result.host + "]" : result.host;
  if (result.port != default_port) result.origin += ":" + std::to_string(result.port);
  return result;
}

// A host that is a rule's domain, over a scheme the bridge trusts with this start page.
bool wrapped_origin(const ParsedOrigin& origin, std::string_view start_page, const RemoteAccessRule& rule) {
  return !rule.domain.empty() && origin.host == rule.domain &&
         (origin.scheme == "https" || plain_http_trusted(start_page));
}

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) {
  for (const auto& [k, name] : kind_names) {
    if (k == kind) return name;
  }
  return {};
}

std::optional<PermissionKind> permission_kind_from_name(std::string_view name) {
  for (const auto& [kind, n] : kind_names) {
    if (n == name) return kind;
  }
  return std::nullopt;
}

std::optional<std::string> origin_of_url(std::string_view url) {
  auto parsed = parse_origin(url);
  if (!parsed) return std::nullopt;
  return parsed->origin;
}

PermissionDecision decide_permission(std::string_view page_url, std::string_view window_label,
                                     std::string_view start_page, PermissionKind kind,
                                     std::span<const RemoteAccessRule> rules, const PermissionMemory& memory) {
  PermissionDecision decision;
  auto parsed = parse_origin(page_url);
  if (!parsed) {
    decision.refusal = "not an http or https page";
    return decision;
  }
  decision.origin = parsed->origin;
  auto start = parse_origin(start_page);
  bool as_start = start && start->scheme == parsed->scheme && start->port == parsed->port;
  decision.asker = as_start ? parsed->host : parsed->origin;
  auto listed = [&](const RemoteAccessRule& rule) {
    return std::ranges::find(rule.windows, window_label) != rule.windows.end();
  };
  // The next test implies this one, since it also needs the host to equal a listed rule's domain.
  // This test stands apart only to give a refusal that tells a foreign site from a plain-http page
  // of the right host.
  if (!std::ranges::any_of(rules, [&](const auto& rule) { return listed(rule) && parsed->host == rule.domain; })) {
    decision.refusal = "not the wrapped site in this window";
    return decision;
  }
  if (!std::ranges::any_of(
          rules, [&](const auto& rule) { return listed(rule) && wrapped_origin(*parsed, start_page, rule); })) {
    decision.refusal = "a plain-http page of a site that is not plain http";
    return decision;
  }
  // Answers are kept per origin, so the same host on another port or scheme has no answer yet and
  // is asked again. A block leaves verdict at its default, refuse.
  auto found = memory.find(std::pair(decision.origin, kind));
  if (found == memory.end()) {
    decision.verdict = PermissionVerdict::ask;
  } else if (found->second == PermissionAnswer::allow) {
    decision.verdict = PermissionVerdict::grant;
  } else {
    decision.refusal = "blocked by the user";
  }
  return decision;
}

NotificationOrigins notification_origins(const PermissionMemory& memory, std::span<const RemoteAccessRule> rules,
                                         std::string_view start_page) {
  NotificationOrigins origins;
  // Blocked notification answers are passed on for every origin, wrapped or not. An allowed one
  // must pass wrapped_origin against some rule, whichever windows that rule lists. An allowed
  // origin that does not parse is dropped.
  for (const auto& [key, answer] : memory) {
    const auto& [origin, kind] = key;
    if (kind != PermissionKind::notifications) continue;
    if (answer == PermissionAnswer::block) {
      origins.blocked.push_back(origin);
      continue;
    }
    auto parsed = parse_origin(origin);
    bool wrapped = parsed && std::ranges::any_of(rules, [&](const RemoteAccessRule& rule) {
                     return wrapped_origin(*parsed, start_page, rule);
                   });
    if (wrapped) origins.allowed.push_back(origin);
  }
  return origins;
}

std::string permission_prompt_text(std::string_view asker, PermissionKind kind) {
  // Whole sentences, so that a translation may put the asker where its language wants it.
  const char* format = nullptr;
  switch (kind) {
    case PermissionKind::notifications: format = _("%s wants to show notifications"); break;
    case PermissionKind::geolocation: format = _("%s wants to know your location"); break;
    case PermissionKind::camera: format = _("%s wants to use your camera"); break;
    case PermissionKind::microphone: format = _("%s wants to use your microphone"); break;
    case PermissionKind::camera_and_microphone: format = _("%s wants to use your camera and microphone"); break;
    case PermissionKind::screen_sharing: format = _("%s wants to share your screen"); break;
  }
  return printf_text(format, std::string(asker).c_str());
}

PermissionMemory decode_permissions(std::string_view text) {
  PermissionMemory memory;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When no newline is left, the whole remainder is this line, so a last line without a newline
    // still counts. A trailing '\r' is then cut, which accepts CRLF files.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    // A line needs at least two spaces: the text before the first is the answer word, the text
    // between the first two is the kind word, and everything after is the origin.
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view answer_word = line.substr(0, first);
    std::string_view kind_word = line.substr(first + 1, second - first - 1);
    std::string_view origin = line.substr(second + 1);

    std::optional<PermissionAnswer> answer;
    if (answer_word == "allow") answer = PermissionAnswer::allow;
    if (answer_word == "block") answer = PermissionAnswer::block;
    auto kind = permission_kind_from_name(kind_word);
    // Only an origin written exactly as the program writes it: no path, no stray bytes.
    bool plain = std::ranges::all_of(origin, [](char c) { return c > ' ' && c < 0x7f; });
    auto canonical = plain ? origin_of_url(origin) : std::nullopt;
    if (!answer || !kind || !canonical || *canonical != origin) continue;
    // Assignment rather than insert, so a later line for the same key replaces an earlier one.
    memory[std::pair(std::string(origin), *kind)] = *answer;
  }
  return memory;
}

std::string encode_permissions(const PermissionMemory& memory) {
  // The heading starts with '#', so decode_permissions skips it. Lines follow the map's order,
  // sorted by origin and then by kind.
  std::string text = "# Site permissions answered in the prompt bar: allow|block <kind> <origin>\n";
  for (const auto& [key, answer] : memory) {
    text += answer == PermissionAnswer::allow ? "allow " : "block ";
    text += permission_kind_name(key.second);
    text += ' ';
    text += key.first;
    text += '\n';
  }
  return text;
}

std::optional<std::filesystem::path> permissions_file(const EnvLookup& env, std::string_view identifier) {
  auto data = data_home(env);
  if (!data) return std::nullopt;
  return *data / identifier / permissions_file_name;
}

PermissionMemory load_permissions_file(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload keeps a failed status call from throwing. Only a path that does not
  // exist returns empty without a log line. symlink_status does not follow links, so a link, even
  // a dangling one, goes on to the read, and a failure there is logged at debug level.
  if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) return {};
  auto bytes = read_small_regular_file(file, permissions_file_limit);
  if (!bytes) {
    g_debug("the site permissions in %s were ignored: %s", file.c_str(), bytes.failure().c_str());
    return {};
  }
  return decode_permissions(bytes.value());
}

Outcome<> save_permissions_file(const std::filesystem::path& file, const PermissionMemory& memory) {
  // Only the user's: the answers tell which sites they use.
  return replace_file(file, encode_permissions(memory), 0600);
}

}  // namespace zorvane
