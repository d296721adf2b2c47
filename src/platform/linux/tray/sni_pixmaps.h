#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace quillet {

// Icon images as a StatusNotifierItem carries them: a(iiay), each width, height and the pixels
// as A,R,G,B bytes, row by row, not premultiplied. Images larger than `max_size` are left out.
// Returns a floating reference.
GVariant* sni_pixmaps(GList* pixbufs, int max_size);

}  // namespace quillet
