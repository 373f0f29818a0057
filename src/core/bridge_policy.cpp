/*
 * Decides what one bridge call from a page may do and makes reply text sendable.
 * decide_bridge_call checks the error page, then the remote access rule, then the facility name.
 * Because an unknown facility counts as a shell facility, the access check can refuse it before
 * its name is looked up.
 */
#include "core/bridge_policy.h"

#include <glib.h>

#include <optional>

#include "core/bridge_protocol.h"

namespace zorvane {
namespace {

namespace protocol = bridge_protocol;

std::optional<BridgeFacility> facility_named(std::string_view name) {
  for (const auto& facility : protocol::facilities) {
    // Names must match the protocol table's message names exactly.
    if (name == facility.message) return facility.id;
  }
  return std::nullopt;
}

}  // namespace

Outcome<BridgeAction> decide_bridge_call(BridgeRequest request, std::span<const RemoteAccessRule> rules) {
  if (request.error_page_shown) return Failure{"refused: the window shows an error page"};
  BridgeCaller caller{.frame_url = request.frame_url,
                      .stale = request.stale,
                      .window_label = request.window_label,
                      // The badge changes nothing of the window: like commands, it needs no shell_api.
                      .shell_facility = request.facility != protocol::invoke.message &&
                                        request.facility != protocol::set_app_badge.message,
                      .start_page = request.start_page};
  if (auto admitted = check_remote_access(caller, rules); !admitted) return Failure{admitted.failure()};
  auto facility = facility_named(request.facility);
  if (!facility) return Failure{"the bridge offers no facility \"" + std::string(request.facility) + "\""};
  // Only the exact payload "true" turns full screen on; any other text, "TRUE" included, means
  // off.
  return BridgeAction{.facility = *facility, .fullscreen = request.payload == protocol::flag_true};
}

std::string reply_text(std::string payload) {
  if (g_utf8_validate(payload.data(), static_cast<gssize>(payload.size()), nullptr)) return payload;
  // Invalid sequences are replaced, so the result is always valid UTF-8.
  g_autofree gchar* valid = g_utf8_make_valid(payload.data(), static_cast<gssize>(payload.size()));
  return valid;
}

}  // namespace zorvane
