#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenik::jet {

// Little-endian decoding; callers have already checked the bounds.
inline std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return le24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Little-endian encoding: in place, or appended to a byte string.
inline void put16(std::uint8_t* p, std::size_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::size_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A window on the bytes of one structure (a page, a row, a table definition). Every read is
// checked; a read outside the window reports the structure, and the page it starts on, as damaged.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const std::uint8_t* data, std::size_t size, std::uint32_t page, const char* what)
      : data_(data), size_(size), page_(page), what_(what) {}

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  std::uint32_t page() const { return page_; }
  const char* what() const { return what_; }

  void require(std::size_t offset, std::size_t length) const {
    if (offset > size_ || length > size_ - offset) outOfBounds(offset, length);
  }
  std::uint8_t u8(std::size_t off) const { return require(off, 1), data_[off]; }
  std::uint16_t u16(std::size_t off) const { return require(off, 2), le16(data_ + off); }
  std::uint32_t u24(std::size_t off) const { return require(off, 3), le24(data_ + off); }
  std::uint32_t u32(std::size_t off) const { return require(off, 4), le32(data_ + off); }
  std::uint64_t u64(std::size_t off) const { return require(off, 8), le64(data_ + off); }
  std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
  std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
  std::int64_t i64(std::size_t off) const { return static_cast<std::int64_t>(u64(off)); }
  float f32(std::size_t off) const;
  double f64(std::size_t off) const;

  // The same structure narrowed to [offset, offset + length).
  Bytes sub(std::size_t offset, std::size_t length) const {
    require(offset, length);
    return Bytes(data_ + offset, length, page_, what_);
  }

  // Reports this structure as damaged, with a detail for the description.
  [[noreturn]] void fail(const std::string& detail) const;

 private:
  [[noreturn]] void outOfBounds(std::size_t offset, std::size_t length) const;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t page_ = 0;
  const char* what_ = "";
};

}  // namespace brenik::jet
