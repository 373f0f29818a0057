/* The floor for bench/print: a bare GTK window that opens the system print dialog on Ctrl+P,
 * the way WebKit's print operation does (GtkPrintUnixDialog, run modally). */
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

static gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer data) {
  (void)data;
  if (gdk_keyval_to_lower(event->keyval) != GDK_KEY_p || !(event->state & GDK_CONTROL_MASK)) return FALSE;
  GtkWidget* dialog = gtk_print_unix_dialog_new(NULL, GTK_WINDOW(window));
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
