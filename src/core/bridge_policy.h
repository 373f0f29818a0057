#pragma once
// The script bridge's rules, apart from any toolkit: what is done with one call from a page
// and how it is answered. A backend receives the call, asks decide_bridge_call, carries out
// the facility with its toolkit and sends reply_text's text.

#include <span>
#include <string>
#include <string_view>

#include "bridge_names.h"
#include "core/access_rule.h"
#include "util/outcome.h"

namespace zorvane {

// BridgeFacility (bridge_names.h) names the facilities of page-scripts/contract.json: Invoke, a
// command of the program (Builder::on_command answers it); Open, an address handed to the
// desktop's default handler; StartDragging, a window move following the held pointer button;
// IsFullscreen and SetFullscreen; SetAppBadge, the page's unread count (navigator.setAppBadge,
// clearAppBadge).

// One call as the backend received it; none of it but `payload` is supplied by the page.
struct BridgeRequest {
  std::string_view facility;      // the message's name (bridge_protocol.h): "invoke", "open", ...
  std::string_view payload;       // the command's arguments, the address, or flag_true for full screen
  std::string_view frame_url;     // the calling frame's own URL
  bool stale = false;             // the calling function belongs to a document the frame no longer shows
  std::string_view window_label;  // the window whose view shows the frame
  std::string_view start_page;    // that window's start page, as loaded
  bool error_page_shown = false;  // the view shows, or is loading, an error page
};

struct BridgeAction {
  BridgeFacility facility = BridgeFacility::Invoke;
  bool fullscreen = false;  // SetFullscreen: on ("true") or off (anything else)
};

// Refused, with the text the page's promise rejects with, in this order: while the window
// shows an error page (which keeps the failed address, perhaps the wrapped site's); when the
// remote access rule does not admit the caller (a facility other than "invoke" or
// "set_app_badge" counts as a shell facility, so an unknown one is refused like those first);
// for a facility the bridge does not offer.
Outcome<BridgeAction> decide_bridge_call(BridgeRequest request, std::span<const RemoteAccessRule> rules);

// A reply's text as sent: the message carries UTF-8 only, so invalid sequences are replaced.
std::string reply_text(std::string payload);

// The rejection of a call whose command nobody answered, when its responder goes unsettled.
inline constexpr std::string_view unanswered_call_text = "the command ended without an answer";

}  // namespace zorvane
