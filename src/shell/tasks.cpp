#include <system_error>
#include <thread>

#include <glib.h>

#include "shell/shell.h"
#include "shell/tasks.h"
#include "util/callback_guard.h"

namespace zorvane::shell {
namespace {

gboolean run_queued(gpointer data) {
  call_guarded("work queued to the main loop", *static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

Outcome<> spawn_task(std::function<void()> work) {
  try {
    std::thread([work = std::move(work)] { call_guarded("a task", work); }).detach();
  } catch (const std::system_error& error) {
    return Failure{std::string("cannot start a task: ") + error.what()};
  }
  return {};
}

void run_on_main(std::function<void()> work) {
  GMainContext* main_context = g_main_context_default();
  if (g_main_context_is_owner(main_context)) {
    call_guarded("work for the main loop", work);
    return;
  }
  // Always queued from another thread: g_main_context_invoke would run the work right here
  // whenever the main loop does not hold its context, as after it has ended.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_queued, new std::function<void()>(std::move(work)), free_queued);
  g_source_attach(source, main_context);
  g_source_unref(source);
}

}  // namespace zorvane::shell
