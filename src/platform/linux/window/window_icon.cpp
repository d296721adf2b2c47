/*
 * Decodes the embedded PNG icons into a list of pixbufs for GTK, skipping files not named .png and
 * any that fail to decode.
 */
#include "platform/linux/window/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace quillet {

ObjectList load_icon_list(std::span<const EmbeddedFile> icons) {
  ObjectList list;
  for (const auto& file : icons) {
    if (!std::string_view(file.path).ends_with(".png")) continue;
    const std::string png = decompress(file);
    auto loader = adopt_object(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (loader == nullptr) continue;
    // Both steps must succeed; a truncated image can pass the write and fail only at close.
    const bool loaded =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr) {
      // The pixbuf belongs to the loader, freed at the end of this pass, so the list takes its own
      // reference.
      list.append(ref_object(pixbuf));
    }
  }
  return list;
}

}  // namespace quillet
