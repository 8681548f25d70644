#include "Text.h"

namespace brenik {

std::string upper(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00E0..U+00FE (but U+00F7, the division sign) map to U+00C0..U+00DE.
      const auto n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
      ++i;
    }
  }
  return out;
}

namespace {

// The byte as upper() leaves it; `lead` is the byte before it.
unsigned char folded(unsigned char c, unsigned char lead) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (lead == 0xC3 && c >= 0xA0 && c <= 0xBE && c != 0xB7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case, and the cheapest test
  unsigned char leadA = 0, leadB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (folded(ca, leadA) != folded(cb, leadB)) return false;
    // A byte that follows 0xC3 is a continuation, not a lead for the next one.
    leadA = leadA == 0xC3 ? 0 : ca;
    leadB = leadB == 0xC3 ? 0 : cb;
  }
  return true;
}

std::size_t CaseInsensitiveHash::operator()(std::string_view s) const {
  // FNV-1a over the ASCII letters upper-cased; other bytes count only by their number, so names
  // that differ in the case of an accented letter still meet in one bucket.
  std::size_t h = 1469598103934665603ull;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const unsigned char f = c >= 0x80 ? 0x80 : (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
    h = (h ^ f) * 1099511628211ull;
  }
  return h;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string bracketName(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::string leftChars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(s.substr(0, i));
}

}  // namespace brenik
