#pragma once
// Where a window's start page comes from: an absolute address is loaded unchanged, anything
// else names a file of the asset bundle, served under the application's own origin.

#include <string>
#include <string_view>

namespace zorvane::shell {

inline constexpr std::string_view asset_scheme = "zorvane";
inline constexpr std::string_view asset_origin = "zorvane://localhost";

std::string resolve_start_page(std::string_view url);

}  // namespace zorvane::shell
