#pragma once
// The result of work that can fail: a value, or a failure carrying a text for the user or
// the page. Commands and shell requests report failures this way instead of throwing. A
// caller handles every outcome, or logs the failure it drops.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorvane {

struct Failure {
  std::string text;
};

template <class T = std::monostate>
class [[nodiscard]] Outcome {
 public:
  Outcome() requires std::is_same_v<T, std::monostate> : state_(std::monostate{}) {}
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

  const std::string& failure() const { return std::get<Failure>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace zorvane
