#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quillet {

// One file built into the program, Brotli-compressed.
struct EmbeddedFile {
  const char* path;  // "/index.html", "/assets/index-1a2b.js", "/16x16/apps/quillet.png"
  const unsigned char* data;
  std::size_t size;
};

// The built page: index.html and its assets.
std::span<const EmbeddedFile> page_files();
// The application icon at every size, as PNG.
std::span<const EmbeddedFile> icon_files();

// Expands one file; throws std::runtime_error on corrupt data.
std::string decompress(const EmbeddedFile& file);

// The same, handing the expanded bytes to `take` a piece at a time, in order. What `take` throws
// ends the expansion and is thrown on.
void decompress_pieces(const EmbeddedFile& file, const std::function<void(std::string_view)>& take);

}  // namespace quillet
