// A page's notification text and a click's notification id, both from outside: the text
// shaped for the desktop is valid UTF-8 within the limits, the title one line, neither with
// control characters (but the body's line breaks) or white space at its ends; an id is taken
// only in the exact form the program writes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "core/notification_text.h"
#include "util/utf8.h"

namespace {

void check_shaped(const std::string& text, std::size_t limit, bool keep_lines) {
  FUZZ_CHECK(zorvane::is_utf8(text) && text.find('\0') == std::string::npos);
  FUZZ_CHECK(static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)) <= limit);
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    FUZZ_CHECK((keep_lines && c == '\n') || (!g_unichar_iscntrl(c) && c != 0x2028 && c != 0x2029));
  }
  if (text.empty()) return;
  FUZZ_CHECK(!g_unichar_isspace(g_utf8_get_char(text.c_str())));
  FUZZ_CHECK(!g_unichar_isspace(g_utf8_get_char(g_utf8_prev_char(text.c_str() + text.size()))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The title before the first NUL, the body after it.
  std::size_t split = input.find('\0');
  std::string_view title = input.substr(0, split);
  std::string_view body = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  auto shaped = zorvane::shape_notification(title, body, "Site");
  check_shaped(shaped.title, zorvane::notification_title_limit, false);
  check_shaped(shaped.body, zorvane::notification_body_limit, true);
  FUZZ_CHECK(!shaped.title.empty());

  if (auto page_id = zorvane::page_notification_id(input)) {
    FUZZ_CHECK(zorvane::notification_id(*page_id) == input);
  }
  return 0;
}
