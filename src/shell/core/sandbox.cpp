/*
 * Decides whether the web engine's sandbox can work. Root is refused outright; otherwise the
 * probe's error number decides, and sandbox_refusal turns any non-zero number into a readable
 * reason.
 */
#include "shell/core/sandbox.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "util/os_error.h"

namespace zorvane::shell {

// A forked child tries unshare(CLONE_NEWUSER) and exits with 0 or its errno, so the parent learns
// the result without changing its own namespaces.
int probe_user_namespace() {
  pid_t child = fork();
  if (child < 0) return errno;
  if (child == 0) {
    // Only async-signal-safe calls here: the parent may have other threads.
    _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : errno);
  }
  int status = 0;
  // Retrying on EINTR keeps a signal from leaving the child unreaped.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  // A child killed by a signal reports EPERM.
  return WIFEXITED(status) ? WEXITSTATUS(status) : EPERM;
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
    why = "this system forbids it (sysctl kernel.unprivileged_userns_clone set to 0, or a container's "
          "seccomp filter)";
  } else {
    why = "the system refuses it: " + os_error_text(error);
  }
  return "The web engine's sandbox is off: it needs a new user namespace, and " + why + ".";
}

}  // namespace zorvane::shell
