#include "base/embedded_file.h"

#include <brotli/encode.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Long enough to come out in several pieces.
std::string sample_text() {
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += "task " + std::to_string(i * 7919) + "\n";
  return text;
}

std::vector<unsigned char> compress(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
      reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class EmbeddedFileTest : public ::testing::Test {
 protected:
  const std::string text = sample_text();
  const std::vector<unsigned char> packed = compress(text);
  const EmbeddedFile file{"/notes.txt", packed.data(), packed.size()};
};

TEST_F(EmbeddedFileTest, PiecesAddUpToTheWholeFile) {
  std::string joined;
  int pieces = 0;
  decompress_pieces(file, [&](std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    joined.append(piece);
    ++pieces;
  });
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(joined, text);
  EXPECT_EQ(decompress(file), text);
}

TEST_F(EmbeddedFileTest, ATakerThatThrowsEndsTheExpansionWithoutKeepingTheDecoder) {
  // The decoder's state and window are heap blocks: one left behind per expansion would add up.
  // (Under AddressSanitizer the heap is not glibc's and this count stays flat; its leak check
  // catches the same fault there.)
  const auto in_use = [] { return mallinfo2().uordblks; };
  const auto before = in_use();
  for (int i = 0; i < 200; ++i) {
    EXPECT_THROW(
        decompress_pieces(file, [](std::string_view) { throw std::length_error("too long"); }),
        std::length_error);
  }
  EXPECT_LT(in_use(), before + 64 * 1024);
}

TEST_F(EmbeddedFileTest, CorruptDataIsAnErrorNamingTheFile) {
  std::vector<unsigned char> broken = packed;
  broken.resize(broken.size() / 2);
  const EmbeddedFile cut{"/notes.txt", broken.data(), broken.size()};
  try {
    decompress(cut);
    FAIL() << "a file cut in half expanded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "corrupt embedded file /notes.txt");
  }
}

}  // namespace
}  // namespace quillet
