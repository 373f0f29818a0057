#include "app/show_toast.h"

#include "page_globals.h"
#include "util/js_string.h"

namespace zorvane {

void show_toast(const shell::WindowRef& window, std::string_view message) {
  // Best effort: a toast that cannot be delivered changes nothing about the download.
  (void)shell::evaluate_script(window, std::string(page_globals::toast) + "(" + js_string_literal(message) + ");");
}

void show_toast(const shell::WindowRef& window, std::string_view message, std::string_view download) {
  (void)shell::evaluate_script(window, std::string(page_globals::toast) + "(" + js_string_literal(message) + ", " +
                                           js_string_literal(download) + ");");
}

}  // namespace zorvane
