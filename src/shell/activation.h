#pragma once
// The application class that carries activation tokens (activation.cpp), main thread: made
// once by run(); a window about to be presented takes the token of the activation handled.

#include <gtk/gtk.h>

namespace zorvane::shell {

GtkApplication* new_application(const char* application_id, GApplicationFlags flags);
void give_activation_token(GtkApplication* application, GtkWindow* window);

}  // namespace zorvane::shell
