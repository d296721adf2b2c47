/*
 * Decodes each embedded .png file through its own GdkPixbufLoader and appends the pixbufs in input
 * order. Files with another suffix, or ones that fail to decode, are skipped, so the result can be
 * an empty (null) list.
 */
#include "platform/linux/window_icon.h"

#include <string_view>

#include "base/embedded_file.h"

namespace quillet {

GList* load_icon_list(std::span<const EmbeddedFile> icons) {
  GList* list = nullptr;
  for (const auto& file : icons) {
    if (!std::string_view(file.path).ends_with(".png")) continue;
    const std::string png = decompress(file);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) continue;
    const bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                                png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      // The loader owns its pixbuf and is unreffed next, so the list takes its own reference.
      list = g_list_append(list, g_object_ref(pixbuf));
    }
    g_object_unref(loader);
  }
  return list;
}

}  // namespace quillet
