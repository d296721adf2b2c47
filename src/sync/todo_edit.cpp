/*
 * Edits the master VTODO's own property lines while keeping every other line byte for byte. Each
 * line has a Fate in fates_, the same size as lines_, marking it kept, dropped or replaced. set,
 * set_value and remove only change fates_ and added_, so lines_ itself is never altered. text()
 * then writes the kept and replaced lines in order and inserts added_ inside the VTODO.
 */
#include "sync/todo_edit.h"

#include "sync/ical_library.h"

namespace quillet::sync {

TodoEdit::TodoEdit(std::vector<ContentLine> lines, TodoLines todo)
    : lines_(std::move(lines)), todo_(std::move(todo)), fates_(lines_.size()) {}

bool TodoEdit::has(std::string_view name) const {
  for (std::size_t i : todo_.own) {
    if (lines_[i].name == name && !fates_[i].drop) return true;
  }
  return false;
}

void TodoEdit::set(std::string_view name, std::string raw) {
  for (std::size_t i : todo_.own) {
    if (lines_[i].name != name || fates_[i].drop) continue;
    // The first live match takes the text; clearing raw makes every later match drop, and leaves
    // nothing to append.
    if (!raw.empty()) {
      fates_[i] = {false, true, std::move(raw)};
      raw.clear();
    } else {
      fates_[i].drop = true;
    }
  }
  if (!raw.empty()) added_.push_back(std::move(raw));
}

void TodoEdit::set_value(std::string_view name, const std::function<icalproperty*()>& fresh,
                         const std::function<void(icalproperty*)>& change) {
  for (std::size_t i : todo_.own) {
    if (lines_[i].name != name || fates_[i].drop || fates_[i].replaced) continue;
    if (icalproperty* old = icalproperty_new_from_string(lines_[i].unfolded.c_str())) {
      change(old);
      set(name, printed(old));
      return;
    }
    // A line libical cannot parse is not retried; the fresh property replaces it through set(),
    // which drops the old line.
    icalerror_clear_errno();
    break;
  }
  set(name, printed(fresh()));
}

void TodoEdit::remove(std::string_view name,
                      const std::function<bool(std::string_view value)>& which) {
  for (std::size_t i : todo_.own) {
    if (lines_[i].name == name && (!which || which(value_of(lines_[i].unfolded)))) {
      fates_[i].drop = true;
    }
  }
}

std::string TodoEdit::text() const {
  std::string out;
  std::size_t insert_at = todo_.end;
  // The search starts after the VTODO's BEGIN, so the first nested BEGIN found is that of a child
  // component.
  for (std::size_t i = todo_.begin + 1; i < todo_.end; ++i) {
    if (lines_[i].name == "BEGIN") {
      insert_at = i;
      break;
    }
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i == insert_at) {
      for (const auto& raw : added_) out.append(raw).append("\r\n");
    }
    if (fates_[i].drop) continue;
    out.append(fates_[i].replaced ? fates_[i].replacement : lines_[i].raw).append("\r\n");
  }
  return out;
}

}  // namespace quillet::sync
