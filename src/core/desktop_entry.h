#pragma once
// Values of a desktop entry (the launcher and autostart files the program writes).

#include <string>
#include <string_view>

namespace zorvane {

// A string value: one line, with the format's own escapes for the backslash and control
// characters.
std::string desktop_entry_value(std::string_view text);

// One argument of an Exec line, as a string value: bare when it holds only plain characters,
// else quoted with the quoting's own escapes; a literal '%' is "%%" either way.
std::string desktop_exec_argument(std::string_view argument);

}  // namespace zorvane
