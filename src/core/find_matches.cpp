#include "core/find_matches.h"

namespace zorvane {

std::optional<unsigned> step_match(std::optional<unsigned> current, unsigned total, FindDirection direction) {
  if (total == 0) return std::nullopt;
  if (!current || *current < 1 || *current > total) return direction == FindDirection::Next ? 1 : total;
  if (direction == FindDirection::Next) return *current == total ? 1 : *current + 1;
  return *current == 1 ? total : *current - 1;
}

std::string match_count_text(bool field_empty, std::optional<MatchCount> count, std::optional<unsigned> current) {
  if (field_empty || !count) return {};
  if (count->total == 0) return "No matches";
  std::string total = std::to_string(count->total) + (count->limit_reached ? "+" : "");
  if (!current) return total + (count->total == 1 && !count->limit_reached ? " match" : " matches");
  return std::to_string(*current) + " of " + total;
}

}  // namespace zorvane
