#include "platform/SqlText.h"

namespace brenik::platform {

std::size_t quotedEnd(const std::string& s, std::size_t open) {
  const char close = s[open] == '[' ? ']' : s[open];
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (i + 1 < s.size() && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i;
  }
  return s.size();
}

std::string quotedText(const std::string& s, std::size_t open, std::size_t close) {
  const char closing = s[close];
  std::string out;
  for (std::size_t i = open + 1; i < close; ++i) {
    out += s[i];
    if (s[i] == closing) ++i;
  }
  return out;
}

namespace {

bool enclosed(const std::string& s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '[') {
      i = quotedEnd(s, i);
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1 == s.size();
    }
  }
  return false;
}

bool oneExpression(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '[') {
      i = quotedEnd(s, i);
      if (i >= s.size()) return false;
    } else if (c == ';' || c == ']' ||
               ((c == '-' || c == '/') && i + 1 < s.size() && s[i + 1] == (c == '-' ? '-' : '*'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool isEnclosedExpression(const std::string& s) { return enclosed(s) && oneExpression(s); }

}  // namespace brenik::platform
