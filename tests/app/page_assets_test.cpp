/*
 * Checks the page and icons built into the program. mime_type_for picks a content type from the
 * path's last extension. PageAssets serves the built page under "/" and under its own name, and
 * also the script and style sheet the page links to. icon_files holds one compressed PNG for each
 * icon size. find returns an empty optional for a path it does not know and throws when the stored
 * bytes cannot be unpacked.
 */
#include "app/page_assets.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillet {
namespace {

TEST(MimeType, ByExtension) {
  // Only a lower-case extension on the last path segment counts. A ".js" inside a folder name and
  // an upper-case ".JS" both fall back to the generic binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-AbC_12.js", "text/javascript"},
      {"/assets/index-x.css", "text/css"},
      {"/icon.png", "image/png"},
      {"/icon.svg", "image/svg+xml"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/file.JS", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(PageAssets, ServesTheBuiltPageAndEveryAssetItNames) {
  const PageAssets assets(page_files(), "index.html");
  const auto root = assets.find("/");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->mime_type, "text/html");
  EXPECT_EQ(assets.find("/index.html")->body, root->body);
  EXPECT_NE(root->body.find("<div id=\"root\"></div>"), std::string::npos);

  // The document refers to its script and style sheet by absolute paths that must resolve.
  const std::regex ref(R"re((?:src|href)="(/assets/[^"]+\.(js|css))")re");
  int found = 0;
  for (std::sregex_iterator it(root->body.begin(), root->body.end(), ref), end; it != end; ++it) {
    const auto asset = assets.find((*it)[1].str());
    ASSERT_TRUE(asset.has_value()) << (*it)[1];
    EXPECT_EQ(asset->mime_type, (*it)[2] == "js" ? "text/javascript" : "text/css");
    EXPECT_FALSE(asset->body.empty());
    ++found;
  }
  // Exactly one script and one style sheet. A count of zero would mean the pattern matched nothing
  // and the loop proved nothing.
  EXPECT_EQ(found, 2);
}

TEST(PageAssets, UnknownPathsAreNotFound) {
  const PageAssets assets(page_files(), "index.html");
  // Lookups are exact: a path without its leading slash, a step upward, a different case or a bare
  // folder all miss.
  for (const char* path :
       {"/missing.js", "/assets/", "index.html", "/../index.html", "/INDEX.HTML"}) {
    EXPECT_FALSE(assets.find(path).has_value()) << path;
  }
}

TEST(PageAssets, CorruptDataIsAnError) {
  // These bytes are not valid compressed data. Building the set does not throw; the failure shows
  // up when "/" is looked up and its body is unpacked.
  static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
  const EmbeddedFile files[] = {{"/index.html", garbage, sizeof(garbage)}};
  const PageAssets assets(files, "index.html");
  EXPECT_THROW(assets.find("/"), std::runtime_error);
}

TEST(IconFiles, EverySizeIsAPng) {
  for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "256x256"}) {
    const std::string path = std::string("/") + size + "/apps/quillet.png";
    bool present = false;
    // All entries are scanned, not just the first match, so each entry carrying this path is
    // checked against the eight-byte PNG signature.
    for (const auto& file : icon_files()) {
      if (path != file.path) continue;
      present = true;
      EXPECT_EQ(decompress(file).substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    }
    EXPECT_TRUE(present) << path;
  }
}

}  // namespace
}  // namespace quillet
