// Decodes a 32 x 32 PNG into the C++ source of the default window icon.
// Usage: icon_to_rgba <icon.png> <output.cpp>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <sstream>

#include "generated_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_to_rgba <icon.png> <output.cpp>\n");
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!pixbuf) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (width != 32 || height != 32 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
    std::fprintf(stderr, "%s: expected a 32 x 32 image with 8-bit RGB(A) samples\n", argv[1]);
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);

  std::ostringstream out;
  out << "// Generated from " << argv[1] << "; do not edit.\n"
      << "#include \"context/window_icon.h\"\n\nnamespace shell {\n\n"
      << "RgbaImage default_window_icon() {\n  static constexpr unsigned char pixels[] = {";
  for (int y = 0; y < height; ++y) {
    out << "\n     ";
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (channels == 4 && p[3] != 255) {
        std::fprintf(stderr, "%s: pixel (%d, %d) is not fully opaque\n", argv[1], x, y);
        return 1;
      }
      out << ' ' << int(p[0]) << ',' << int(p[1]) << ',' << int(p[2]) << ",255,";
    }
  }
  out << "\n  };\n  return RgbaImage{32, 32, {std::begin(pixels), std::end(pixels)}};\n}\n\n"
      << "}  // namespace shell\n";
  g_object_unref(pixbuf);

  if (auto written = shell::tool::write_if_changed(argv[2], out.str()); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
