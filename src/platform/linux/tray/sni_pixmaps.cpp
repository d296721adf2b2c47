/*
 * Turns the icon's pixbufs into the a(iiay) value a StatusNotifierItem carries. Each 8-bit RGB
 * image within the size limit becomes one tuple of width, height and pixel bytes, with the bytes
 * reordered into A,R,G,B.
 */
#include "platform/linux/tray/sni_pixmaps.h"

#include <vector>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

GVariant* argb_bytes(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // Rows can be padded past width times channels, so each row starts at y times the stride.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<guchar> argb;
  argb.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + static_cast<std::size_t>(x) * channels;
      // Example: an RGB pixel 10,20,30 becomes 255,10,20,30, and with alpha 128 it becomes
      // 128,10,20,30.
      argb.insert(argb.end(), {alpha ? p[3] : guchar{255}, p[0], p[1], p[2]});
    }
  }
  // The bytes are copied into the variant, so the local vector may go out of scope.
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
}

}  // namespace

GVariant* sni_pixmaps(GList* pixbufs, int max_size) {
  // Owned: what is built so far must go if reading an image throws.
  const GVariantBuilderPtr builder(g_variant_builder_new(G_VARIANT_TYPE("a(iiay)")));
  for (GList* l = pixbufs; l != nullptr; l = l->next) {
    auto* pixbuf = GDK_PIXBUF(l->data);
    // gdk-pixbuf keeps 8-bit RGB(A) rows whose colour is not multiplied by alpha.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
      continue;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    // With a limit of 64, a 128 by 128 image is dropped rather than scaled; if every image is
    // dropped, the array is empty.
    if (width > max_size || height > max_size) continue;
    g_variant_builder_add(builder.get(), "(ii@ay)", width, height, argb_bytes(pixbuf));
  }
  return g_variant_builder_end(builder.get());
}

}  // namespace quillet
