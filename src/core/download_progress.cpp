/*
 * Formats a download's progress as a percentage or a byte size, and decides from three time points
 * whether the line is due.
 */
#include "core/download_progress.h"

#include <cstdio>

#include "util/i18n.h"

namespace zorvane {

std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total) {
  char text[32];
  if (total && *total > 0) {
    // Clamped to 100 when more arrives than announced; 750 of 1000 bytes gives 75.
    std::uint64_t percent = received >= *total ? 100 : received * 100 / *total;
    std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(percent));
    return text;
  }
  // Decimal units with truncation: 1500 bytes gives "1 KB", 3400000 gives "3.4 MB".
  if (received < 1000) {
    std::snprintf(text, sizeof text, _("%u bytes"), static_cast<unsigned>(received));
  } else if (received < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%u KB", static_cast<unsigned>(received / 1000));
  } else if (received < 1000ull * 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(received) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(received) / 1e9);
  }
  return text;
}

bool progress_due(std::chrono::steady_clock::time_point started,
                  std::optional<std::chrono::steady_clock::time_point> last_drawn,
                  std::chrono::steady_clock::time_point now, ProgressPace pace) {
  // After the delay, the first draw is due at once; later ones wait a full interval.
  if (now - started < pace.delay) return false;
  return !last_drawn || now - *last_drawn >= pace.interval;
}

}  // namespace zorvane
