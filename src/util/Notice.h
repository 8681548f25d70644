#pragma once

#include <functional>
#include <string>

namespace brenik {

// What a database tells the user of its own accord. Most notices belong in the log (the backup
// a first change made); an alert must also be seen at once (a file put back in order after an
// interrupted change, a journal set aside).
struct Notice {
  std::string text;
  bool alert = false;
};
using NoticeSink = std::function<void(const Notice&)>;

}  // namespace brenik
