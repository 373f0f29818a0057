/*
 * Predicts the GLib notification backend from partial facts so the body is escaped only when
 * freedesktop may carry it. can_use answers yes, no or unknown per backend;
 * expected_notification_backend tries the requested backend, then a fixed order, stopping at the
 * first unknown.
 */
#include "core/notification_backend.h"

namespace zorvane {
namespace {

// An unknown sandbox or bus fact comes back as nothing; GTK_USE_PORTAL makes the portal usable
// without knowing about the sandbox.
std::optional<bool> can_use(const NotificationBackendFacts& facts, NotificationBackend backend) {
  switch (backend) {
    case NotificationBackend::portal:
      if (facts.portal_requested) return true;
      return facts.sandboxed;
    case NotificationBackend::gtk: return facts.gtk_service_owned;
    case NotificationBackend::freedesktop: return true;
  }
  return false;
}

std::optional<NotificationBackend> backend_named(std::string_view name) {
  if (name == "portal") return NotificationBackend::portal;
  if (name == "gtk") return NotificationBackend::gtk;
  if (name == "freedesktop") return NotificationBackend::freedesktop;
  return std::nullopt;  // GLib warns and goes on in its own order
}

// Only &, < and > are replaced: "a<b & c" becomes "a&lt;b &amp; c".
std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void note_gtk_service_owner(NotificationBackendFacts& facts, bool owned) {
  // Tests whether an answer is stored, not its value: if GLib chose before the bus answered, that
  // first answer is still recorded.
  if (facts.chosen && facts.gtk_service_owned) return;
  facts.gtk_service_owned = owned;
}

bool notification_backend_settled(const NotificationBackendFacts& facts) {
  return facts.chosen && facts.sandboxed && facts.gtk_service_owned;
}

std::optional<NotificationBackend> expected_notification_backend(const NotificationBackendFacts& facts) {
  if (auto requested = backend_named(facts.requested)) {
    auto usable = can_use(facts, *requested);
    if (!usable) return std::nullopt;
    if (*usable) return requested;
  }
  // GLib's own order, most specific first.
  for (NotificationBackend backend :
       {NotificationBackend::portal, NotificationBackend::gtk, NotificationBackend::freedesktop}) {
    auto usable = can_use(facts, backend);
    if (!usable) return std::nullopt;
    if (*usable) return backend;
  }
  return NotificationBackend::freedesktop;
}

std::string notification_body_for(const NotificationBackendFacts& facts, std::string_view body) {
  auto backend = expected_notification_backend(facts);
  // An unknown backend matches neither comparison, so the body is escaped.
  if (backend == NotificationBackend::portal || backend == NotificationBackend::gtk) return std::string(body);
  return escape_markup(body);
}

}  // namespace zorvane
