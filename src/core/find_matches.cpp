/*
 * Moves the find bar's 1-based position among the matches with wrapping at both ends, and builds
 * the translated count text shown beside the field.
 */
#include "core/find_matches.h"

#include "util/i18n.h"

namespace zorvane {

std::optional<unsigned> step_match(std::optional<unsigned> current, unsigned total, FindDirection direction) {
  if (total == 0) return std::nullopt;
  // An index outside 1..total, as after the count shrinks, counts as none: with 5 matches,
  // Previous gives 5.
  if (!current || *current < 1 || *current > total) return direction == FindDirection::Next ? 1 : total;
  if (direction == FindDirection::Next) return *current == total ? 1 : *current + 1;
  return *current == 1 ? total : *current - 1;
}

std::string match_count_text(bool field_empty, std::optional<MatchCount> count, std::optional<unsigned> current) {
  if (field_empty || !count) return {};
  if (count->total == 0) return _("No matches");
  std::string total = std::to_string(count->total) + (count->limit_reached ? "+" : "");
  // With a position, "3 of 12"; a reached limit always takes the plural form below.
  if (current) return printf_text(_("%u of %s"), *current, total.c_str());
  // TRANSLATORS: %s is a number, "1000+" when counting stopped there.
  return printf_text(ngettext("%s match", "%s matches", count->limit_reached ? 2 : count->total), total.c_str());
}

}  // namespace zorvane
