#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brenik {

// A compared value as a program reads it: none (that side lacks the object), a flag, a number,
// a text or a list of names.
using ReportValue =
    std::variant<std::monostate, bool, long long, std::string, std::vector<std::string>>;

struct ReportProperty {
  std::string name;
  ReportValue modelo, actualizar;
  std::string outcome;  // the copy of this property alone, when one was made
  // For a number with a name of its own (a type, a rule): that name, or nullptr.
  const char* (*nameOf)(long long) = nullptr;
};

// One entry of the difference report with what its line only partly shows.
struct ReportEntry {
  std::string table;
  std::string kind;    // "campo_nuevo", "indice_modificado", "tabla_eliminada", ...
  std::string object;  // the field, index, relation or table named by the line
  std::vector<ReportProperty> properties;
  std::string outcome;  // as the line shows it; empty when no repair was made
  std::string line;     // the entry's first report line, without its line break
};

// A property as both sides have it; a side passed as nullptr lacks the object.
template <class T, class F>
ReportProperty compared(std::string name, const T* modelo, const T* actualizar, F value) {
  return {std::move(name),
          modelo ? ReportValue(value(*modelo)) : ReportValue(),
          actualizar ? ReportValue(value(*actualizar)) : ReportValue(),
          {}};
}

// Told of every entry in the order of the report's lines.
class ReportObserver {
 public:
  virtual ~ReportObserver() = default;
  virtual void entry(ReportEntry entry) = 0;
};

// Hands entries to the observer in report order: the lines of a table are found before its
// heading line is written, so they wait for it.
class ReportRecorder {
 public:
  void attach(ReportObserver* observer) { observer_ = observer; }
  bool on() const { return observer_ != nullptr; }

  void add(ReportEntry entry) {
    if (observer_) waiting_.push_back(std::move(entry));
  }
  // The heading line of a block was written: it goes first, then what waited for it, under
  // its table's name.
  void heading(ReportEntry entry) {
    if (!observer_) return;
    const std::string table = entry.table;
    observer_->entry(std::move(entry));
    for (auto& e : waiting_) {
      e.table = table;
      observer_->entry(std::move(e));
    }
    waiting_.clear();
  }
  // A block that writes nothing.
  void drop() { waiting_.clear(); }

 private:
  ReportObserver* observer_ = nullptr;
  std::vector<ReportEntry> waiting_;
};

}  // namespace brenik
