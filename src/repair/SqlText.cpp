#include "repair/SqlText.h"

namespace brenik::repair {

std::string sqlName(const std::string& name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

}  // namespace brenik::repair
