#pragma once
// The find bar's position among the matches of its text, kept by the shell: the web view
// reports only how many matches there are and whether a search found one.

#include <optional>
#include <string>

namespace zorvane {

// `total` is the number of matches; `limit_reached` when the count stopped at the limit
// asked for, so there may be more.
struct MatchCount {
  unsigned total = 0;
  bool limit_reached = false;
};

enum class FindDirection { Next, Previous };

// The 1-based index of the match a move in `direction` lands on, wrapping at both ends.
// Nothing without matches; with no current match, Next lands on the first and Previous
// on the last.
std::optional<unsigned> step_match(std::optional<unsigned> current, unsigned total, FindDirection direction);

// The text beside the field: "3 of 12", "1 of 1000+" at the limit, "No matches", and
// nothing for an empty field or while the count is not known yet.
std::string match_count_text(bool field_empty, std::optional<MatchCount> count, std::optional<unsigned> current);

}  // namespace zorvane
