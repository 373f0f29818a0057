#include "core/sandbox.h"

#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "util/os_error.h"

namespace zorvane {

int probe_user_namespace() {
  // The child shares the program's memory and the program waits until it has exited, so
  // nothing is copied: a fork would copy the page tables of all the program's memory.
  alignas(16) char child_stack[16 * 1024];
  auto child = [](void*) -> int { return 0; };
  pid_t pid = clone(child, child_stack + sizeof child_stack, CLONE_NEWUSER | CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr);
  if (pid < 0) return errno;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

std::optional<std::string> sandbox_refusal(unsigned effective_uid, const UserNamespaceProbe& probe) {
  if (effective_uid == 0) {
    return "Running as root: the web engine's sandbox is off, so page processes run unconfined.";
  }
  int error = probe();
  if (error == 0) return std::nullopt;
  std::string why;
  if (error == ENOSPC) {
    why = "the limit of user namespaces is reached or 0 (sysctl user.max_user_namespaces)";
  } else if (error == EPERM) {
    why =
        "this system forbids it (sysctl kernel.unprivileged_userns_clone set to 0, or a container's "
        "seccomp filter)";
  } else {
    why = "the system refuses it: " + os_error_text(error);
  }
  return "The web engine's sandbox is off: it needs a new user namespace, and " + why + ".";
}

}  // namespace zorvane
