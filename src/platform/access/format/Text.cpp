#include "platform/access/format/Text.h"

#include <algorithm>

#include "platform/access/format/Errors.h"

namespace brenik::jet {

namespace {

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Joins surrogate pairs into the characters `emit` takes; a lone surrogate becomes U+FFFD.
template <class Emit>
class Utf16Sink {
 public:
  explicit Utf16Sink(Emit emit) : emit_(emit) {}
  void put(std::uint16_t u) {
    if (high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        emit_(0x10000 + ((std::uint32_t{high_} - 0xD800) << 10) + (u - 0xDC00u));
        high_ = 0;
        return;
      }
      emit_(0xFFFD);
      high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      emit_(0xFFFD);
    } else {
      emit_(u);
    }
  }
  ~Utf16Sink() {
    if (high_ != 0) emit_(0xFFFD);
  }
  Utf16Sink(const Utf16Sink&) = delete;
  Utf16Sink& operator=(const Utf16Sink&) = delete;

 private:
  Emit emit_;
  std::uint16_t high_ = 0;
};

// The characters of a Jet 4 text as stored: UTF-16, or after FF FE the compressed form, where
// each 00 switches between one byte a character and two.
template <class Emit>
void decodeStored(const std::uint8_t* data, std::size_t size, Emit emit) {
  Utf16Sink<Emit> sink(emit);
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    bool compressed = true;
    std::size_t i = 2;
    while (i < size) {
      if (data[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        sink.put(data[i]);
        ++i;
      } else {
        if (i + 1 >= size) break;
        sink.put(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2)
      sink.put(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
  }
}

// Windows-1252 0x80..0x9F; the undefined positions map to themselves as C1 controls.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string decodeUnicode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve(size);
  decodeStored(data, size, [&out](std::uint32_t c) {
    if (c < 0x80)
      out += static_cast<char>(c);  // names are mostly ASCII
    else
      appendUtf8(out, c);
  });
  return out;
}

void decodeUnicode(const std::uint8_t* data, std::size_t size, std::u32string& out) {
  out.clear();
  decodeStored(data, size, [&out](std::uint32_t c) { out.push_back(static_cast<char32_t>(c)); });
}

std::u32string charactersOf(const std::string& utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::string decodeCodePage(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    appendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

namespace {

// Code points of valid UTF-8; fails on anything else.
std::vector<std::uint32_t> codePoints(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  out.reserve(utf8.size());
  const auto bad = [] { fail("El texto no es UTF-8 válido."); };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = 0;
    std::uint32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1;
      c = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2;
      c = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3;
      c = b & 0x07u;
    } else {
      bad();
    }
    if (i + n >= utf8.size()) bad();
    for (std::size_t k = 1; k <= n; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) bad();
      c = (c << 6) | (cont & 0x3Fu);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) bad();
    out.push_back(c);
    i += n + 1;
  }
  return out;
}

void putUnit(std::vector<std::uint8_t>& out, std::uint32_t u) {
  out.push_back(static_cast<std::uint8_t>(u));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

}  // namespace

std::vector<std::uint8_t> encodeUnicode(const std::string& utf8) {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t c : codePoints(utf8)) {
    if (c < 0x10000) {
      putUnit(out, c);
    } else {
      putUnit(out, 0xD800 + ((c - 0x10000) >> 10));
      putUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::vector<std::uint8_t> encodeColumnText(const std::string& utf8, bool compress) {
  const std::vector<std::uint32_t> points = codePoints(utf8);
  const bool narrow = points.size() >= 3 && std::all_of(points.begin(), points.end(), [](std::uint32_t c) {
    return c >= 0x01 && c <= 0xFF;
  });
  if (!compress || !narrow) return encodeUnicode(utf8);
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  for (const std::uint32_t c : points) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

std::size_t utf16Length(const std::string& utf8) { return encodeUnicode(utf8).size() / 2; }

}  // namespace brenik::jet
