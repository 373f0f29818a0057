// The application's identity as the desktop sees it: its name, window class and icon.

#include <gtk/gtk.h>

#include "core/profile.h"
#include "shell/gobject_ref.h"
#include "shell/identity.h"

namespace zorvane::shell {

void set_program_identity(const Settings& settings) {
  // The desktop matches a window to its entry, <application id>.desktop, by the application id:
  // GTK 3 takes the Wayland app id from the program name, and X11's WM_CLASS is (program name,
  // program class), which the entry's StartupWMClass names. A profile has an id and an entry of
  // its own. The product name stays the name people read (titles, notifications), with the
  // profile's name.
  std::string application_id = profile_application_id(settings);
  const char* id = application_id.c_str();
  g_set_prgname(id);
  g_set_application_name(profile_display_name(settings).c_str());
  // Work-around: GTK 3's argument parsing sets the class to the program name with its first
  // letter made capital; set after it and before the display opens, the class is the id
  // exactly. Can go with a toolkit that takes the class from the program name unchanged.
  gtk_parse_args(nullptr, nullptr);
  gdk_set_program_class(id);
}

void set_default_window_icon(std::span<const unsigned char> png) {
  if (png.empty()) return;
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  bool loaded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  loaded = gdk_pixbuf_loader_close(loader.get(), nullptr) && loaded;
  GdkPixbuf* image = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (image == nullptr) return;  // an unreadable icon leaves windows without one, nothing more
  // The usual sizes, so window managers and task bars need not scale a large image each time.
  GList* icons = nullptr;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icons = g_list_append(icons, gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_BILINEAR));
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace zorvane::shell
