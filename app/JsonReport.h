#pragma once

#include <string>
#include <vector>

#include "engine/Report.h"
#include "ui/state/WindowState.h"

namespace brenik::cli {

// The report for programs (--formato=json): gathers a run's entries as the engine writes their
// lines and renders them, with the error log, as one JSON document (docs/informe.schema.json).
class JsonReport : public ReportObserver {
 public:
  void entry(ReportEntry entry) override { entries_.push_back(std::move(entry)); }

  // The document of a run that ended with exit status `status`, newline-terminated UTF-8.
  std::string text(int status, const ui::WindowState& s) const;

 private:
  std::vector<ReportEntry> entries_;
};

}  // namespace brenik::cli
