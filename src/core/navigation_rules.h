#pragma once
// Where a navigation, a new-window request or an opened link goes: the web view, the
// desktop's default handler, or nowhere. And the size of a pop-up window.

#include <string_view>

namespace zorvane {

enum class AddressKind {
  Engine,   // shown by the web view: http, https, the asset scheme, about, data, blob, file, javascript,
            // and its PDF viewer's own scheme
  Handoff,  // mail and telephone links (mailto, tel): the desktop's default handler opens them
  Refused,  // any other scheme, or text that is no absolute address: nothing can show it
};

// Classifies by scheme alone, letters in any case.
AddressKind classify_address(std::string_view address);

enum class LinkRoute {
  InView,          // the view follows it as the engine would
  DefaultHandler,  // handed to the desktop's default handler (browser, mail, telephone)
  Refused,         // nothing follows it
};

// A link that the user opens from a page showing `page`: a web link to another host (host and
// port compared, letters in any case) goes to the default browser, mail and telephone links
// to their handler, links of the page's own host and the engine's other addresses stay in the
// view, anything else is refused. Without a page address, every web link counts as another
// host's.
LinkRoute route_opened_link(std::string_view link, std::string_view page);

// Whether the address is an http or https address with a host: what the default browser takes.
bool is_web_address(std::string_view address);

struct PopupSize {
  int width = 0;
  int height = 0;
  bool operator==(const PopupSize&) const = default;
};

// The content size of a pop-up from the size its page asked for (0 where it named none) and the
// work area of the screen it opens on: what was asked for, at least 200 × 150, at most the work
// area less a margin for the window's frame; a dimension not asked for takes the default
// 500 × 600 (within the same bounds).
PopupSize popup_size(int requested_width, int requested_height, int area_width, int area_height);

}  // namespace zorvane
