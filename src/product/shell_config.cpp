/*
 * Builds the product's fixed configuration: a resizable board shown at start, and a hidden,
 * fixed-size quick-entry bar kept above other windows and off the taskbar. Both load index.html.
 */
#include "product/shell_config.h"

#include "product/product.h"
#include "product/version.h"

namespace quillet {
namespace {

ShellConfig build_config() {
  WindowConfig board;
  board.label = kBoardLabel;
  board.page = "index.html";
  board.title = kProductTitle;
  board.size = {340, 540};
  board.min_size = LogicalSize{300, 380};
  board.visible = true;
  board.resizable = true;
  board.always_on_top = false;
  board.skip_taskbar = false;

  WindowConfig entry;
  entry.label = kQuickEntryLabel;
  entry.page = "index.html";
  entry.title = kQuickEntryWords;
  entry.size = {340, 68};
  entry.visible = false;
  entry.resizable = false;
  entry.always_on_top = true;
  entry.skip_taskbar = true;
  // The bar's own corners in the style sheet.
  entry.corner_radius = 12;

  ShellConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.description = kDescription;
  // The board comes first, then the entry bar.
  config.windows = {board, entry};
  config.page = "index.html";
  return config;
}

}  // namespace

const ShellConfig& shell_config() {
  // A function-local static is built on the first call, with initialization that is thread-safe
  // since C++11, and it lives for the rest of the program, so every caller shares the same object.
  static const ShellConfig config = build_config();
  return config;
}

}  // namespace quillet
