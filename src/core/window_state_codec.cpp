#include "core/window_state_codec.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "util/utf8.h"

namespace zorvane {
namespace {

template <class T>
T from_little_endian(T value) {
  if constexpr (std::endian::native == std::endian::big) {
    auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    std::reverse(bytes.begin(), bytes.end());
    return std::bit_cast<T>(bytes);
  }
  return value;
}

// Reads fixed-size fields front to back; any read past the end fails the whole decode.
struct Reader {
  std::string_view rest;

  std::size_t remaining() const { return rest.size(); }

  template <class T>
  std::optional<T> fixed() {
    if (rest.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, rest.data(), sizeof(T));
    rest.remove_prefix(sizeof(T));
    return from_little_endian(value);
  }

  std::optional<bool> boolean() {
    auto byte = fixed<std::uint8_t>();
    if (!byte || *byte > 1) return std::nullopt;
    return *byte == 1;
  }

  std::optional<std::string_view> bytes(std::uint64_t count) {
    if (rest.size() < count) return std::nullopt;
    auto taken = rest.substr(0, count);
    rest.remove_prefix(count);
    return taken;
  }
};

template <class T>
void put(std::string& out, T value) {
  value = from_little_endian(value);  // the swap is its own inverse
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

constexpr std::size_t fixed_entry_bytes = 36;

}  // namespace

std::optional<WindowStateCache> decode_window_state(std::string_view bytes) {
  Reader reader{bytes};
  auto count = reader.fixed<std::uint64_t>();
  // Each entry takes at least 36 bytes, so a count beyond that is cut short for sure.
  if (!count || *count > reader.remaining() / fixed_entry_bytes) return std::nullopt;

  WindowStateCache cache;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto length = reader.fixed<std::uint64_t>();
    if (!length) return std::nullopt;
    auto label = reader.bytes(*length);
    if (!label || !is_utf8(*label)) return std::nullopt;
    auto width = reader.fixed<double>();
    auto height = reader.fixed<double>();
    auto x = reader.fixed<std::int32_t>();
    auto y = reader.fixed<std::int32_t>();
    auto maximized = reader.boolean();
    auto visible = reader.boolean();
    auto decorated = reader.boolean();
    auto fullscreen = reader.boolean();
    if (!width || !height || !x || !y || !maximized || !visible || !decorated || !fullscreen) return std::nullopt;
    cache.insert_or_assign(std::string(*label),
                           WindowStateRecord{*width, *height, *x, *y, *maximized, *visible, *decorated, *fullscreen});
  }
  return cache;
}

std::string encode_window_state(const WindowStateCache& cache) {
  std::string out;
  put<std::uint64_t>(out, cache.size());
  for (const auto& [label, record] : cache) {
    put<std::uint64_t>(out, label.size());
    out += label;
    put(out, record.width);
    put(out, record.height);
    put(out, record.x);
    put(out, record.y);
    for (bool flag : {record.maximized, record.visible, record.decorated, record.fullscreen}) {
      put<std::uint8_t>(out, flag ? 1 : 0);
    }
  }
  return out;
}

}  // namespace zorvane
