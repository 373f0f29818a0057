#pragma once
// Whether the web engine can confine its page processes with bubblewrap on this machine.
// bubblewrap builds the confinement in a new user namespace; where the system refuses one,
// the page process cannot start and the engine stops the whole program. Run by root,
// bubblewrap makes no user namespace and the page process keeps root's user and nearly all
// its capabilities, so the confinement would not hold: root runs without it. The program
// decides before it creates the first view, while the engine's setting can still change.

#include <functional>
#include <optional>
#include <string>

namespace zorvane {

// The error number a new user namespace is refused with, 0 when one can be made.
using UserNamespaceProbe = std::function<int()>;

// Starts a child process in a new user namespace, as bubblewrap will, and waits for it.
int probe_user_namespace();

// Nothing when the sandbox can work; else one line for standard error saying that it is off
// and why. The probe runs only for an unprivileged user.
std::optional<std::string> sandbox_refusal(unsigned effective_uid, const UserNamespaceProbe& probe);

}  // namespace zorvane
