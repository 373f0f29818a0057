#pragma once
// What a download's progress line says, and when it is drawn.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zorvane {

// "42%" when the total is known, else the size so far ("850 KB", "3.4 MB").
std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total);

// A line appears once its download has lasted `delay` (short downloads show none), then is
// redrawn at most once per `interval`.
struct ProgressPace {
  std::chrono::milliseconds delay{1000};
  std::chrono::milliseconds interval{250};
};

bool progress_due(std::chrono::steady_clock::time_point started,
                  std::optional<std::chrono::steady_clock::time_point> last_drawn,
                  std::chrono::steady_clock::time_point now, ProgressPace pace = {});

}  // namespace zorvane
