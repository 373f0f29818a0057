/*
 * Picks the name a download is saved under. download_file_name cleans the requested name, and
 * check_file_or_append renames the path through numbered_file_name until nothing exists there. A
 * trailing "-N" on the stem is read and raised, so "a.txt" becomes "a-1.txt", then "a-2.txt".
 */
#include "core/check_file_or_append.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace zorvane {
namespace {

// The number after the last "-": one or more ASCII digits, optionally after one "+", at most
// 4294967295.
bool parse_count(std::string_view text, std::uint32_t& count) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  count = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

Outcome<std::string> download_file_name(std::string_view requested) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole name.
  std::string_view name = requested.substr(requested.rfind('/') + 1);
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return Failure{"the file name contains a control character"};
    }
  }
  // Leading dots are dropped: ".bashrc" becomes "bashrc", and "..." becomes "download".
  name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
  if (name.empty()) return std::string("download");
  return std::string(name);
}

std::string numbered_file_name(std::string_view name, std::size_t longest) {
  std::size_t dot = name.rfind('.');
  bool has_extension = dot != std::string_view::npos && dot > 0;
  std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string_view extension = has_extension ? name.substr(dot) : std::string_view();

  std::string_view base = stem;
  std::string number = "1";
  std::size_t dash = stem.rfind('-');
  std::uint32_t count = 0;
  if (dash != std::string_view::npos && parse_count(stem.substr(dash + 1), count)) {
    base = stem.substr(0, dash);
    // "report-7.pdf" gives "report-8.pdf"; a tail that is not a count, as in "a-b", stays and
    // gains "-1".
    number = std::to_string(static_cast<std::uint32_t>(count + 1));
  }
  // Too long for the folder: the base gives way, whole characters at a time, so that the
  // number and the extension (which says what the file is) stay.
  std::size_t fixed = 1 + number.size() + extension.size();
  if (base.size() + fixed > longest && fixed < longest) {
    std::size_t cut = longest - fixed;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base = base.substr(0, cut);
  }
  std::string numbered(base);
  numbered += '-';
  numbered += number;
  numbered += extension;
  return numbered;
}

std::string check_file_or_append(std::string path) {
  struct stat status {};
  // Each pass renames only the last path component; any stat failure ends the loop as a free name.
  while (stat(path.c_str(), &status) == 0) {
    std::size_t slash = path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    path = path.substr(0, start) + numbered_file_name(std::string_view(path).substr(start));
  }
  return path;
}

}  // namespace zorvane
