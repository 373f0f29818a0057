#pragma once
// Mapping a request path of the asset scheme to a key of the embedded asset bundle.

#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

// The bundle key ("/index.html") for a request path as the web view hands it over
// (percent-encoded). A folder path names its index.html. Nothing when the path could name
// something outside the bundle: a "." or ".." segment, an encoded separator or NUL, a
// backslash, or a malformed escape.
std::optional<std::string> asset_key(std::string_view request_path);

}  // namespace zorvane
