#pragma once
// Which addresses a page may have opened outside the program.

#include <string_view>

#include "util/outcome.h"

namespace zorvane {

// Web addresses (http, https, with a host), mail links (mailto) and telephone links (tel) may
// be handed to the desktop's default handler; anything else (file:, javascript:, data:, custom
// schemes, text that is no absolute address) is refused with a text for the page.
Outcome<> check_openable_address(std::string_view address);

}  // namespace zorvane
