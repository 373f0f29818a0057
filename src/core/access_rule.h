#pragma once
// The remote access rule: which callers of the script bridge are admitted.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/outcome.h"

namespace zorvane {

// Pages of `domain` may use the script bridge in windows whose label is in `windows`: its
// commands always, the shell's own facilities (open, drag, full screen) when `shell_api`.
struct RemoteAccessRule {
  std::string domain;
  std::vector<std::string> windows;
  bool shell_api = true;
};

// What the shell knows about a bridge call, none of it supplied by the page.
struct BridgeCaller {
  std::string_view frame_url;     // the calling frame's own URL, not the top-level page's
  bool stale = false;             // the calling function belongs to a document the frame no longer shows
  std::string_view window_label;  // the window whose view shows the frame
  bool shell_facility = false;    // open, drag or full screen rather than a command
  std::string_view start_page;    // the window's start page, as loaded
};

// Whether plain-http pages of the wrapped site are trusted: only where the window's start page
// is itself plain http (a local or test site); on any other, anyone on the network path could
// forge them.
bool plain_http_trusted(std::string_view start_page);

// Admitted when the frame's document comes from the asset bundle, or when the window's label
// is listed by a rule, the host of the frame's URL equals that rule's domain letter for
// letter (subdomains do not match; ports are not compared), the frame's scheme is https (or
// http when the window's start page is itself http), and for a shell facility the rule has
// `shell_api`. A plain-http page can be forged by anyone on the network path, so it is
// trusted only where the wrapped site itself is plain http (a local or test site). A stale
// call is never admitted. A refusal carries the text the page's promise rejects with.
Outcome<> check_remote_access(const BridgeCaller& caller, std::span<const RemoteAccessRule> rules);

}  // namespace zorvane
