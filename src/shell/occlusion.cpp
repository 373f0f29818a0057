// A window nobody can see costs what a minimised one costs. WebKit hides its page (visibility
// "hidden", no animation frames, throttled timers, no drawing) when its view is not mapped or
// the window is iconified, but not when other windows cover the window entirely. Under X11
// without a compositor, the server says so (VisibilityNotify, fully obscured): the view is then
// taken off the screen as if minimised, and put back as soon as any part of the window shows.
// With a compositor every window counts as unobscured, and nothing changes.
//
// The whole file works around WebKitGTK (2.50) not taking an obscured window for a hidden one;
// it can go once WebKit does.

#include "shell/occlusion.h"

namespace zorvane::shell {
namespace {

struct Occlusion {
  WebKitWebView* view;  // owned by the window, which outlives this record
  bool hidden = false;
  bool view_had_focus = false;
};

void hide_view(GtkWindow* window, Occlusion& occlusion) {
  GtkWidget* view = GTK_WIDGET(occlusion.view);
  GtkWidget* focus = gtk_window_get_focus(window);
  occlusion.view_had_focus = focus != nullptr && (focus == view || gtk_widget_is_ancestor(focus, view));
  // Not mapped while not child-visible, whatever maps the window again (a restore while still
  // covered): only a visibility event brings the view back.
  gtk_widget_set_child_visible(view, FALSE);
  occlusion.hidden = true;
}

void show_view(GtkWindow* window, Occlusion& occlusion) {
  GtkWidget* view = GTK_WIDGET(occlusion.view);
  gtk_widget_set_child_visible(view, TRUE);
  occlusion.hidden = false;
  // Taking the view off the screen took the keyboard focus from it; nothing else has it now.
  if (occlusion.view_had_focus && gtk_window_get_focus(window) == nullptr) gtk_widget_grab_focus(view);
}

gboolean on_visibility(GtkWidget* widget, GdkEventVisibility* event, gpointer data) {
  auto& occlusion = *static_cast<Occlusion*>(data);
  bool obscured = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  if (obscured && !occlusion.hidden) {
    hide_view(GTK_WINDOW(widget), occlusion);
  } else if (!obscured && occlusion.hidden) {
    show_view(GTK_WINDOW(widget), occlusion);
  }
  return FALSE;
}

void free_occlusion(gpointer data, GClosure*) {
  delete static_cast<Occlusion*>(data);
}

}  // namespace

void attach_occlusion(Window& window) {
  GtkWidget* toplevel = GTK_WIDGET(window.window.get());
  gtk_widget_add_events(toplevel, GDK_VISIBILITY_NOTIFY_MASK);
  g_signal_connect_data(toplevel, "visibility-notify-event", G_CALLBACK(guarded<on_visibility>),
                        new Occlusion{window.view.get()}, free_occlusion, GConnectFlags(0));
}

}  // namespace zorvane::shell
