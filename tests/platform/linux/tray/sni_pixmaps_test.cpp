/*
 * Tests sni_pixmaps, which turns a list of GdkPixbufs into an a(iiay) variant with one width,
 * height and byte array per icon. `unpack` reads the variant back into plain structs and checks
 * its type string on the way. The tests check the byte order within each pixel, that rows are
 * packed without the pixbuf's row padding, and that icons above the size limit passed in are left
 * out while the rest keep their order. The result is floating, so each test sinks it into an owned
 * pointer.
 */
#include "platform/linux/tray/sni_pixmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

using GVariantPtr = OwnedPtr<GVariant, g_variant_unref>;

// A pixbuf of `size` x `size` whose every pixel is `rgba`, alpha channel optional.
GdkPixbuf* filled(int size, guint32 rgba, bool alpha = true) {
  // gdk_pixbuf_fill takes the colour as 0xRRGGBBAA; without an alpha channel its low byte is
  // ignored.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, size, size);
  gdk_pixbuf_fill(pixbuf, rgba);
  return pixbuf;
}

struct Pixmap {
  int width;
  int height;
  std::vector<guint8> bytes;
};

std::vector<Pixmap> unpack(GVariant* pixmaps) {
  EXPECT_STREQ(g_variant_get_type_string(pixmaps), "a(iiay)");
  std::vector<Pixmap> out;
  for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
    GVariantPtr child(g_variant_get_child_value(pixmaps, i));
    Pixmap p{};
    GVariant* data = nullptr;
    g_variant_get(child.get(), "(ii@ay)", &p.width, &p.height, &data);
    gsize n = 0;
    // An element size of 1 makes n the byte count directly.
    const auto* bytes = static_cast<const guint8*>(g_variant_get_fixed_array(data, &n, 1));
    p.bytes.assign(bytes, bytes + n);
    // The @ay form gave a new reference to the byte array, released once its bytes are copied out.
    g_variant_unref(data);
    out.push_back(std::move(p));
  }
  return out;
}

TEST(SniPixmaps, PixelsAreAlphaRedGreenBlueNotPremultiplied) {
  // Half-transparent: premultiplying would halve the colour bytes.
  ObjectList icons;
  // 0xC0804020 is red C0, green 80, blue 40, alpha 20, so each pixel is expected as the bytes 20
  // C0 80 40.
  icons.append(adopt_object(filled(3, 0xC0804020u)));
  GVariantPtr pixmaps(g_variant_ref_sink(sni_pixmaps(icons.get(), 64)));
  const auto unpacked = unpack(pixmaps.get());
  ASSERT_EQ(unpacked.size(), 1u);
  EXPECT_EQ(unpacked[0].width, 3);
  EXPECT_EQ(unpacked[0].height, 3);
  ASSERT_EQ(unpacked[0].bytes.size(), 3u * 3u * 4u);
  for (std::size_t i = 0; i < unpacked[0].bytes.size(); i += 4) {
    EXPECT_EQ(unpacked[0].bytes[i], 0x20) << i;      // alpha
    EXPECT_EQ(unpacked[0].bytes[i + 1], 0xC0) << i;  // red
    EXPECT_EQ(unpacked[0].bytes[i + 2], 0x80) << i;  // green
    EXPECT_EQ(unpacked[0].bytes[i + 3], 0x40) << i;  // blue
  }
}

TEST(SniPixmaps, RowsFollowEachOtherWithoutThePixbufsPadding) {
  // A 5-pixel RGB row is 15 bytes, padded by gdk-pixbuf to 16; each pixel here is different.
  auto pixbuf = adopt_object(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 2));
  // Guards the premise: without padding, packed rows could not be told apart from rows copied with
  // their stride.
  ASSERT_GT(gdk_pixbuf_get_rowstride(pixbuf.get()), 15);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf.get()) + x * 3;
      p[0] = guchar(10 * y + x);
      p[1] = 100;
      p[2] = 200;
    }
  }
  ObjectList icons;
  icons.append(std::move(pixbuf));
  GVariantPtr pixmaps(g_variant_ref_sink(sni_pixmaps(icons.get(), 64)));
  const auto unpacked = unpack(pixmaps.get());
  ASSERT_EQ(unpacked.size(), 1u);
  // Five by two pixels at four bytes each gives 40 bytes, fewer than the source's two padded rows
  // expanded to four bytes a pixel would give.
  ASSERT_EQ(unpacked[0].bytes.size(), 5u * 2u * 4u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 5 + x) * 4;
      // A pixbuf without alpha comes out with an opaque alpha byte of 255 ahead of its three
      // colour bytes.
      EXPECT_EQ(
          std::vector<guint8>(unpacked[0].bytes.begin() + at, unpacked[0].bytes.begin() + at + 4),
          (std::vector<guint8>{255, guint8(10 * y + x), 100, 200}))
          << x << "," << y;
    }
  }
}

TEST(SniPixmaps, EverySizeUpToTheLargestAllowedInOrder) {
  ObjectList icons;
  // Sizes are appended in ascending order, and one of them is above the limit of 64.
  for (int size : {16, 24, 32, 48, 64, 256}) icons.append(adopt_object(filled(size, 0xFFFFFFFFu)));
  GVariantPtr pixmaps(g_variant_ref_sink(sni_pixmaps(icons.get(), 64)));
  std::vector<int> sizes;
  for (const auto& p : unpack(pixmaps.get())) {
    EXPECT_EQ(p.width, p.height);
    EXPECT_EQ(p.bytes.size(), static_cast<std::size_t>(p.width) * p.height * 4);
    sizes.push_back(p.width);
  }
  // 256 is dropped as larger than 64; the rest keep the order they were appended in.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64}));
}

}  // namespace
}  // namespace quillet
