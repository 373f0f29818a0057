#pragma once
// The signal handlers a record connects with itself as their data, disconnected when the record
// goes. A window's part keeps them as its last member, so they go first, before anything the
// handlers use. The objects are held until then, so the disconnection is safe even when the
// window that held them has been destroyed. Main thread.

#include <glib-object.h>

#include <vector>

#include "shell/gobject_ref.h"

namespace zorvane::shell {

class SignalConnections {
 public:
  explicit SignalConnections(gpointer data) : data_(data) {}
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;
  ~SignalConnections() {
    for (const auto& object : objects_) g_signal_handlers_disconnect_by_data(object.get(), data_);
  }

  gulong connect(gpointer instance, const char* signal, GCallback handler) {
    objects_.push_back(GRef<GObject>::share(G_OBJECT(instance)));
    return g_signal_connect(instance, signal, handler, data_);
  }

 private:
  gpointer data_;
  std::vector<GRef<GObject>> objects_;
};

}  // namespace zorvane::shell
