#pragma once
// A watch of a name on a bus (g_bus_watch_name_on_connection), ended with its owner. Main
// thread; the notifications and the tray hold one each.

#include <gio/gio.h>

#include <utility>

namespace zorvane::shell {

struct BusNameWatch {
  guint id = 0;
  BusNameWatch() = default;
  BusNameWatch(const BusNameWatch&) = delete;
  BusNameWatch& operator=(const BusNameWatch&) = delete;
  ~BusNameWatch() { reset(); }
  void reset() {
    if (id != 0) g_bus_unwatch_name(std::exchange(id, 0));
  }
};

}  // namespace zorvane::shell
