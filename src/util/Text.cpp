#include "Text.h"

#include <cstdint>
#include <cstring>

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
  // Letters that upper() folds differ from their capitals only in bit 0x20 (in UTF-8 too, for
  // the Latin-1 letters), so hashing with that bit cleared treats them alike; the few other
  // bytes it merges only share a bucket. Eight bytes at a time.
  constexpr std::uint64_t kMask = 0xDFDFDFDFDFDFDFDFull;
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ (w & kMask)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < s.size(); ++k)
    tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i + k]) & 0xDF) << (8 * k);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimmed(std::string_view s, std::string_view blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string bracketName(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::string groupedCount(unsigned long long n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string leftChars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(s.substr(0, i));
}

bool validAccessName(std::string_view name) {
  constexpr std::size_t kMostUnits = 64;
  std::size_t units = 0;
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // a lead byte; four bytes: a pair
  }
  return units > 0 && units <= kMostUnits && name.find_first_of(".!`[]") == std::string_view::npos;
}

}  // namespace brenik
