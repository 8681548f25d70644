#include "platform/access/write/TableDefImage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "definición de tabla";
constexpr std::uint8_t kTdefPage = 0x02;
constexpr std::size_t kPageHeader = 8;  // type, 0x01, free space, next page
constexpr std::size_t kLengthField = 8;
constexpr std::size_t kColumnMapEntry = 10;
constexpr std::uint16_t kEndOfMaps = 0xFFFF;
constexpr std::size_t kMaxChain = 64;
// Fields every Access-made Jet 4 definition carries with these values; their meaning is unknown.
constexpr std::size_t kTdefConstant = 12;
constexpr std::uint32_t kTdefConstantValue = 0x0659;
constexpr std::size_t kTdefOne = 24;
constexpr std::uint8_t kUserTable = 0x4E;

class Reader {
 public:
  Reader(const Bytes& b) : b_(b) {}
  ByteString take(std::size_t n) {
    const Bytes part = b_.sub(pos_, n);
    pos_ += n;
    return {part.data(), part.data() + part.size()};
  }
  ByteString name(const Format& f) {
    const std::size_t n = f.nameLengthBytes == 1 ? b_.u8(pos_) : b_.u16(pos_);
    pos_ += f.nameLengthBytes;
    return take(n);
  }
  std::uint16_t peek16() const { return b_.u16(pos_); }
  std::size_t left() const { return b_.size() - pos_; }
  void skip(std::size_t n) { pos_ += n; }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

void appendName(const Format& f, ByteString& out, const ByteString& name) {
  if (f.nameLengthBytes == 1) {
    out.push_back(static_cast<std::uint8_t>(name.size()));
  } else {
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.push_back(static_cast<std::uint8_t>(name.size() >> 8));
  }
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

TableDefImage readTableDefImage(PageSpace& space, std::uint32_t first) {
  return readTableDefImage(space.pager(), first);
}

TableDefImage readTableDefImage(Pager& pager, std::uint32_t first) {
  const Format& f = pager.format();
  TableDefImage img;
  img.page = first;
  ByteString all;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t number = first; number != 0;) {
    if (!seen.insert(number).second || img.chain.size() == kMaxChain)
      damaged(first, kWhat, "la cadena de páginas no termina");
    const Page p = pager.page(number, kWhat);
    if (p.type() != kTdefPage) p.bytes.fail("la página no es de definición de tabla");
    const std::uint8_t* d = p.bytes.data();
    all.insert(all.end(), all.empty() ? d : d + kPageHeader, d + p.bytes.size());
    img.chain.push_back(number);
    number = p.bytes.u32(4);
  }
  const Bytes b(all.data(), all.size(), first, kWhat);
  const std::uint32_t length = b.u32(kLengthField);
  if (length < f.tdefBlockEnd || length > all.size()) b.fail("longitud " + std::to_string(length));
  const Bytes block = b.sub(0, length);
  Reader r(block);
  img.header = r.take(f.tdefBlockEnd);
  const std::uint16_t columns = block.u16(f.tdefColumnCount);
  const std::uint32_t logical = block.u32(f.tdefIndexCount);
  const std::uint32_t real = block.u32(f.tdefRealIndexCount);
  if (std::uint64_t{real} * f.realIndexEntry > length || std::uint64_t{logical} * f.logicalIndexEntry > length)
    block.fail("demasiados índices");
  for (std::uint32_t i = 0; i < real; ++i) img.indexCounts.push_back(r.take(f.realIndexCountEntry));
  for (std::uint16_t i = 0; i < columns; ++i) img.columns.push_back(r.take(f.columnEntry));
  for (std::uint16_t i = 0; i < columns; ++i) img.columnNames.push_back(r.name(f));
  for (std::uint32_t i = 0; i < real; ++i) img.realIndexes.push_back(r.take(f.realIndexEntry));
  for (std::uint32_t i = 0; i < logical; ++i)
    img.logicalIndexes.push_back(r.take(f.logicalIndexEntry));
  for (std::uint32_t i = 0; i < logical; ++i) img.indexNames.push_back(r.name(f));
  if (f.version == Version::Jet4) {
    while (r.left() >= 2 && r.peek16() != kEndOfMaps) img.columnMaps.push_back(r.take(kColumnMapEntry));
    if (r.left() < 2) block.fail("falta el final de la definición");
    r.skip(2);
  }
  if (r.left() != 0)
    block.fail("sobran " + std::to_string(r.left()) + " bytes al final de la definición");
  return img;
}

TableDefImage newTableDefImage(std::uint32_t page, std::uint32_t usageMap, std::uint32_t freeMap) {
  const Format& f = formatFor(Version::Jet4);
  TableDefImage img;
  img.page = page;
  img.chain = {page};
  img.header.assign(f.tdefBlockEnd, 0);
  img.header[0] = kTdefPage;
  img.header[1] = 0x01;
  put32(img.header.data() + kTdefConstant, kTdefConstantValue);
  put32(img.header.data() + kTdefOne, 1);
  img.header[f.tdefTableType] = kUserTable;
  put32(img.header.data() + f.tdefUsageMap, usageMap);
  put32(img.header.data() + f.tdefFreeMap, freeMap);
  return img;
}

ByteString serialize(const Format& f, const TableDefImage& img) {
  ByteString out = img.header;
  for (const auto& x : img.indexCounts) out.insert(out.end(), x.begin(), x.end());
  for (const auto& x : img.columns) out.insert(out.end(), x.begin(), x.end());
  for (const auto& x : img.columnNames) appendName(f, out, x);
  for (const auto& x : img.realIndexes) out.insert(out.end(), x.begin(), x.end());
  for (const auto& x : img.logicalIndexes) out.insert(out.end(), x.begin(), x.end());
  for (const auto& x : img.indexNames) appendName(f, out, x);
  if (f.version == Version::Jet4) {
    for (const auto& x : img.columnMaps) out.insert(out.end(), x.begin(), x.end());
    out.push_back(0xFF);
    out.push_back(0xFF);
  }
  // The counts follow the parts, so that an edit of a list cannot leave them behind.
  put32(out.data() + kLengthField, static_cast<std::uint32_t>(out.size()));
  put16(out.data() + f.tdefColumnCount, img.columns.size());
  put32(out.data() + f.tdefIndexCount, static_cast<std::uint32_t>(img.logicalIndexes.size()));
  put32(out.data() + f.tdefRealIndexCount, static_cast<std::uint32_t>(img.realIndexes.size()));
  return out;
}

void writeTableDefImage(PageSpace& space, TableDefImage& img) {
  if (space.format().version != Version::Jet4) fail("Solo se modifican definiciones de Jet 4");
  const Format& f = space.format();
  const ByteString block = serialize(f, img);
  const std::size_t page = f.pageSize;
  // The first page holds page - 0 bytes of the block (its header is the block's start); every
  // other page holds page - 8.
  const std::size_t pagesNeeded =
      block.size() <= page ? 1 : 1 + (block.size() - page + (page - kPageHeader) - 1) / (page - kPageHeader);
  while (img.chain.size() < pagesNeeded) img.chain.push_back(space.allocate());
  while (img.chain.size() > pagesNeeded) {
    space.release(img.chain.back());
    img.chain.pop_back();
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < img.chain.size(); ++i) {
    std::uint8_t* p = space.change(img.chain[i]);
    std::memset(p, 0, page);
    std::size_t room = page;
    std::uint8_t* into = p;
    if (i > 0) {
      p[0] = kTdefPage;
      p[1] = 0x01;
      into = p + kPageHeader;
      room = page - kPageHeader;
    }
    const std::size_t n = std::min(room, block.size() - at);
    std::memcpy(into, block.data() + at, n);
    at += n;
    put32(p + 4, i + 1 < img.chain.size() ? img.chain[i + 1] : 0);
    const std::size_t used = (i > 0 ? kPageHeader : 0) + n;
    put16(p + 2, page - used >= kPageHeader ? page - used - kPageHeader : 0);
  }
}

}  // namespace brenik::jet
