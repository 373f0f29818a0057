#pragma once
// Which of GLib's notification backends carries the application's notifications, and so
// whether a notification's body must have its markup escaped.
//
// GLib picks the backend when the application sends or withdraws its first notification and
// keeps it: the desktop portal inside a sandbox, the GTK notification service when the session
// bus has one, else the freedesktop notification service. That last one passes the body on as
// it is, and servers that read body markup would act on a page's links, images and tags; the
// other two show the body as typed, where escaping would show the entities.

#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

enum class NotificationBackend { portal, gtk, freedesktop };

// What GLib's choice depends on, as far as the program knows it yet.
struct NotificationBackendFacts {
  std::string requested;                  // GNOTIFICATION_BACKEND: a backend to try first
  bool portal_requested = false;          // GTK_USE_PORTAL starts with "1"
  std::optional<bool> sandboxed;          // /.flatpak-info exists; nothing until looked at
  std::optional<bool> gtk_service_owned;  // org.gtk.Notifications has an owner; nothing until the bus answers
  bool chosen = false;                    // GLib has picked its backend: a notification was sent
};

// A change of owner of org.gtk.Notifications. Once GLib has picked its backend, only the first
// answer counts (it tells the state GLib saw when it picked); later changes move nothing.
void note_gtk_service_owner(NotificationBackendFacts& facts, bool owned);

// True when every fact that the choice depends on is known and GLib has picked: the backend
// can no longer change, and nothing needs watching.
bool notification_backend_settled(const NotificationBackendFacts& facts);

// The backend GLib uses, GNOTIFICATION_BACKEND first when that one can be used; nothing while
// a fact that decides it is unknown.
std::optional<NotificationBackend> expected_notification_backend(const NotificationBackendFacts& facts);

// The body as it must be handed to GLib so that the desktop shows exactly `body`: its markup
// (&, <, >) escaped when the freedesktop backend may carry it, unknown counting as that one.
std::string notification_body_for(const NotificationBackendFacts& facts, std::string_view body);

}  // namespace zorvane
