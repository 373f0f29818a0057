#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "util/outcome.h"

namespace zorvane {

// Receives the body piece by piece; a failure stops the transfer and becomes its outcome.
using BodySink = std::function<Outcome<>(std::span<const std::uint8_t> piece)>;

// Hears the bytes received so far and the announced total when there is one, now and then
// during the transfer; returning false stops it (the outcome is then "cancelled").
using ProgressSink = std::function<bool(std::uint64_t received, std::optional<std::uint64_t> total)>;

// One GET of `url` with a client of its own (the engine's HTTP stack, the system's proxy
// settings) and plain defaults: "Accept: */*" and no other header of ours, no user agent, no
// cookies, no content decoding; http and https only, also for redirects; at most 10 redirects;
// no time-out. A final status of 400 or more fails with "HTTP <status>" without reading its
// body; so does a body that ends before its announced length or before its last chunk. Blocks the
// calling thread (on a main context of its own) until the body is complete; `progress` is
// also heard a few times a second while nothing arrives.
Outcome<> http_get(const std::string& url, const BodySink& sink, const ProgressSink& progress = {});

}  // namespace zorvane
