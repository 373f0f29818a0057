/* The floor for the start-up benchmark: a bare GTK 3 + WebKitGTK window that loads one page.
 * With ZORVANE_TRACE_STARTUP set it prints the same start-up stages as the program does. */
#include <stdio.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void trace(const char* stage) {
  if (g_getenv("ZORVANE_TRACE_STARTUP") != NULL)
    fprintf(stderr, "zorvane startup: %s %" G_GINT64_FORMAT "\n", stage, g_get_monotonic_time());
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_STARTED) trace("load started");
  if (event == WEBKIT_LOAD_COMMITTED) trace("first byte");
  if (event == WEBKIT_LOAD_FINISHED) trace("load finished");
}

int main(int argc, char** argv) {
  trace("main");
  if (argc < 2 || !gtk_init_check(&argc, &argv)) return 1;
  trace("toolkit");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  GtkWidget* view = webkit_web_view_new();
  trace("view created");
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  trace("load requested");
  gtk_widget_show_all(window);
  trace("window shown");
  gtk_main();
  return 0;
}
