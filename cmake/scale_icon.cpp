// Build tool: writes the application icon at the desktop's icon sizes.
//
//   zorvane-scale-icon SOURCE.png OUT_DIR SIZE...   -> OUT_DIR/<SIZE>.png for each SIZE
//
// A source that is not square is centred on a transparent square first. gdk-pixbuf's bilinear
// filter averages every source pixel a target pixel covers when shrinking, so small sizes stay
// smooth rather than aliased.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "zorvane-scale-icon: %s\n", message.c_str());
  return 1;
}

// A new reference to a square image holding `image` centred.
GdkPixbuf* squared(GdkPixbuf* image) {
  int width = gdk_pixbuf_get_width(image);
  int height = gdk_pixbuf_get_height(image);
  if (width == height) return GDK_PIXBUF(g_object_ref(image));
  int side = std::max(width, height);
  GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
  gdk_pixbuf_fill(square, 0x00000000);
  gdk_pixbuf_copy_area(image, 0, 0, width, height, square, (side - width) / 2, (side - height) / 2);
  return square;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: zorvane-scale-icon SOURCE.png OUT_DIR SIZE...");
  GError* error = nullptr;
  g_autoptr(GdkPixbuf) loaded = gdk_pixbuf_new_from_file(argv[1], &error);
  if (loaded == nullptr) {
    std::string message = std::string(argv[1]) + ": " + error->message;
    g_error_free(error);
    return fail(message);
  }
  // An alpha channel throughout, so padding and every size keep transparency.
  g_autoptr(GdkPixbuf) with_alpha = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_autoptr(GdkPixbuf) square = squared(with_alpha);
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    long size = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || size < 1 || size > 4096) return fail(std::string("bad size ") + argv[i]);
    g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(square, int(size), int(size), GDK_INTERP_BILINEAR);
    if (scaled == nullptr) return fail("out of memory");
    std::string out = std::string(argv[2]) + "/" + argv[i] + ".png";
    if (!gdk_pixbuf_save(scaled, out.c_str(), "png", &error, nullptr)) {
      std::string message = out + ": " + error->message;
      g_error_free(error);
      return fail(message);
    }
  }
  return 0;
}
