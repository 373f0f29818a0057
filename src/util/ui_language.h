#pragma once
// The language of the program's own texts (toasts, error pages), chosen by LANG.

namespace zorvane {

// Chinese when LANG is valid UTF-8 text beginning with "zh", English otherwise. LANG is read
// anew at every call, so a change takes effect with the next text.
bool chinese_ui();

}  // namespace zorvane
