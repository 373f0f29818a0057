#pragma once
// Spell checking in the languages of the user's locale (spelling.cpp), main thread, turned on
// at the first key or button press in the view, before the page gets it: the dictionaries take
// a tenth of a second to load and several MiB, which an app nobody types into never needs.

#include <webkit2/webkit2.h>

namespace zorvane::shell {

void enable_spell_checking_on_first_input(WebKitWebView* view);

}  // namespace zorvane::shell
