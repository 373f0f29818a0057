#pragma once
// Where a window's start page comes from: an absolute address is loaded unchanged, anything
// else names a file of the asset bundle, served under the application's own origin.

#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

inline constexpr std::string_view asset_scheme = "zorvane";
inline constexpr std::string_view asset_origin = "zorvane://localhost";

std::string resolve_start_page(std::string_view url);

// The host name of an http or https start page, to look up while the program starts; none for
// a bundled page, another scheme or an address written as an IP number.
std::optional<std::string> start_host_to_resolve(std::string_view url);

}  // namespace zorvane
