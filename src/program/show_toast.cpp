// Shows toasts in a window's page by building a call of the page's toast function, escaping each
// argument with js_string_literal, and passing the script to shell::evaluate_script. A script that
// cannot be delivered is only logged as a warning.
#define G_LOG_DOMAIN "zorvane-window"

#include "program/show_toast.h"

#include <glib.h>

#include "page_globals.h"
#include "util/js_string.h"

namespace zorvane {

namespace {

// Best effort: a toast that cannot be delivered changes nothing about the download.
void deliver(const shell::WindowRef& window, std::string script) {
  if (auto delivered = shell::evaluate_script(window, std::move(script)); !delivered) {
    g_warning("a toast was not shown: %s", delivered.failure().c_str());
  }
}

}  // namespace

void show_toast(const shell::WindowRef& window, std::string_view message) {
  // The message is escaped as a single argument, so quotes or newlines in it cannot end the call
  // early.
  deliver(window, std::string(page_globals::toast) + "(" + js_string_literal(message) + ");");
}

void show_toast(const shell::WindowRef& window, std::string_view message, std::string_view download) {
  // The download token becomes the second argument, which the page uses as the toast's click
  // action.
  deliver(window, std::string(page_globals::toast) + "(" + js_string_literal(message) + ", " +
                      js_string_literal(download) + ");");
}

}  // namespace zorvane
