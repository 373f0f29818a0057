#pragma once
// C code (GLib, GTK, WebKit) cannot unwind a C++ exception. Every function it calls, and
// every piece of work run on a worker thread or the main loop, runs behind this barrier:
// an escaping exception is logged as a warning naming the callback, and the caller gets a
// neutral value (nothing, FALSE, 0, null).
//
//   g_signal_connect(view, "close", G_CALLBACK(guarded<on_close>), data);
//   call_guarded("a queued task", [&] { work(); });

#include <string_view>
#include <type_traits>

namespace zorvane {

// Logs the exception being handled (called inside a catch block) as escaping `callback`.
void log_escaped_exception(std::string_view callback) noexcept;

template <class Body>
auto call_guarded(std::string_view callback, Body&& body) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  try {
    return body();
  } catch (...) {
    log_escaped_exception(callback);
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

// The function's name as the compiler spells it in a template argument, for the log line.
template <auto Function>
std::string_view function_name() noexcept {
  std::string_view signature = __PRETTY_FUNCTION__;  // "... [with auto Function = ns::name; ...]"
  constexpr std::string_view marker = "Function = ";
  auto start = signature.find(marker);
  if (start == std::string_view::npos) return "a callback";
  std::string_view name = signature.substr(start + marker.size());
  name = name.substr(0, name.find_first_of(";,]"));
  if (name.starts_with('&')) name.remove_prefix(1);
  if (auto colons = name.rfind("::"); colons != std::string_view::npos) name.remove_prefix(colons + 2);
  return name;
}

template <auto Function>
struct Guarded;

template <class Result, class... Args, Result (*Function)(Args...)>
struct Guarded<Function> {
  static Result call(Args... args) noexcept {
    return call_guarded(function_name<Function>(), [&]() -> Result { return Function(args...); });
  }
};

// `Function` with the barrier, as a plain function pointer with the same signature.
template <auto Function>
inline constexpr auto guarded = &Guarded<Function>::call;

}  // namespace zorvane
