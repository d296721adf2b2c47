#pragma once

#include "sync/content_lines.h"

#include <libical/ical.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::sync {

// Line-by-line changes to the master VTODO's own properties; every other line is copied as the
// server wrote it.
class TodoEdit {
 public:
  TodoEdit(std::vector<ContentLine> lines, TodoLines todo);

  bool has(std::string_view name) const;

  // The first such property becomes `raw` (printed lines), in its place; any others go. An empty
  // `raw` removes them all.
  void set(std::string_view name, std::string raw);

  // Like set(), but the first such property keeps its parameters (a language, another app's
  // own): only its value changes.
  void set_value(std::string_view name, const std::function<icalproperty*()>& fresh,
                 const std::function<void(icalproperty*)>& change);

  // Removes the properties of that name whose value `which` picks (all without it).
  void remove(std::string_view name,
              const std::function<bool(std::string_view value)>& which = nullptr);

  // The calendar object, with CR LF line ends. New properties go before the VTODO's first
  // component (an alarm) or its END.
  std::string text() const;

 private:
  struct Fate {
    bool drop = false;
    bool replaced = false;
    std::string replacement;
  };
  std::vector<ContentLine> lines_;
  TodoLines todo_;
  std::vector<Fate> fates_;
  std::vector<std::string> added_;
};

}  // namespace quillet::sync
