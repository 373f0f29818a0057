#pragma once
// The main loop's queue and main-thread ownership (tasks.cpp): how workers hand work and
// objects holding GObject references back to the main thread. Any thread.

#include <functional>
#include <memory>
#include <thread>

namespace zorvane::shell {

// Runs `work` on the main loop; FIFO for calls from one thread. Returns at once. On the main
// thread while the loop runs, `work` runs at once; once the loop has ended, queued work never
// runs, except during the exit's brief wait for the notification service (notifications).
void run_on_main(std::function<void()> work);

// A shared owner of `object`, which holds GObject references: whichever thread lets go of it
// last, it is deleted on the main thread, at once or through the main loop (once the loop has
// ended, a worker's last reference leaves it to the end of the process). AppState, Window and
// DownloadLine are made this way, so workers may hold them.
template <class T>
std::shared_ptr<T> main_thread_shared(T* object, std::thread::id main_thread) {
  return std::shared_ptr<T>(object, [main_thread](T* held) {
    if (std::this_thread::get_id() == main_thread) {
      delete held;
    } else {
      run_on_main([held] { delete held; });
    }
  });
}

}  // namespace zorvane::shell
