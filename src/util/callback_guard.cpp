// Writes the exception barrier's warning, naming the callback and the escaped exception's text.
#define G_LOG_DOMAIN "zorvane-callbacks"

#include "util/callback_guard.h"

#include <glib.h>

#include <exception>
#include <string>

namespace zorvane {

void log_escaped_exception(std::string_view callback) noexcept {
  std::string what = "an exception that is not a std::exception";
  try {
    // Rethrows the exception being handled to read its message; called outside a catch block, this
    // would terminate.
    throw;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  g_warning("%.*s stopped by an exception: %s", static_cast<int>(callback.size()), callback.data(), what.c_str());
}

}  // namespace zorvane
