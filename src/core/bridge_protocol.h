#pragma once
// The script bridge's messages, for both of its sides: the web process extension
// (webext/bridge_extension.cpp) sends every page call to the view that shows the page, and
// the view (bridge.cpp) answers each one exactly once. A call is a user message named after
// its facility (bridge_names.h, generated from page-scripts/contract.json, which the
// page scripts read too); its reply is a message named `reply_name`.

#include <glib.h>

#include <optional>
#include <string_view>

#include "bridge_names.h"

namespace zorvane::bridge_protocol {

inline constexpr const char* reply_name = "reply";

// The payload of set_fullscreen.
inline constexpr std::string_view flag_true = "true";
inline constexpr std::string_view flag_false = "false";

// A call, as the extension stamps it: the calling frame's URL, whether the calling function
// belongs to a document the frame no longer shows, the command name (invoke only) and the
// payload: the arguments as JSON for invoke, the address for open, flag_true or flag_false
// for set_fullscreen, empty otherwise.
struct Call {
  const char* frame_url;
  bool stale;
  const char* name;
  const char* payload;
};

// The answer: resolved with a JSON value, or rejected with a failure text.
struct Reply {
  bool resolved;
  const char* payload;
};

inline constexpr const char* call_type = "(sbss)";
inline constexpr const char* reply_type = "(bs)";

// A call's parameters (floating); takes the three texts, which must be valid UTF-8.
inline GVariant* new_call(gchar* frame_url, bool stale, gchar* name, gchar* payload) {
  return g_variant_new("(@sb@s@s)", g_variant_new_take_string(frame_url), stale, g_variant_new_take_string(name),
                       g_variant_new_take_string(payload));
}

// The call `parameters` hold, its texts borrowed from them; nothing when they hold another type.
inline std::optional<Call> read_call(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(call_type))) return std::nullopt;
  Call call{};
  gboolean stale = FALSE;
  g_variant_get(parameters, "(&sb&s&s)", &call.frame_url, &stale, &call.name, &call.payload);
  call.stale = stale != FALSE;
  return call;
}

// A reply's parameters (floating); `payload` must be valid UTF-8.
inline GVariant* new_reply(bool resolved, const char* payload) {
  return g_variant_new("(bs)", resolved, payload);
}

inline std::optional<Reply> read_reply(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(reply_type))) return std::nullopt;
  Reply reply{};
  gboolean resolved = FALSE;
  g_variant_get(parameters, "(b&s)", &resolved, &reply.payload);
  reply.resolved = resolved != FALSE;
  return reply;
}

}  // namespace zorvane::bridge_protocol
