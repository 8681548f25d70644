#include "platform/access/write/PropertyBlob.h"

#include <algorithm>
#include <cstring>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"

namespace brenik::jet {

namespace {

constexpr char kSignature[4] = {'M', 'R', '2', '\0'};
constexpr std::uint16_t kNames = 0x80;
constexpr std::uint16_t kObject = 0x00;
constexpr std::uint16_t kColumn = 0x01;
constexpr std::uint8_t kDdl = 0x01;

ByteString record(std::uint16_t name, std::uint8_t type, const ByteString& value) {
  ByteString r;
  put16(r, 8 + value.size());
  r.push_back(kDdl);
  r.push_back(type);
  put16(r, name);
  put16(r, value.size());
  r.insert(r.end(), value.begin(), value.end());
  return r;
}

}  // namespace

PropertyBlob::PropertyBlob(const ByteString& blob) {
  if (blob.empty()) return;
  const Bytes b(blob.data(), blob.size(), 0, "lista de propiedades");
  if (std::memcmp(b.sub(0, 4).data(), kSignature, 4) != 0)
    b.fail("falta la firma de la lista de propiedades");
  for (std::size_t pos = 4; pos < b.size();) {
    const std::size_t length = b.u32(pos);
    if (length < 6) b.fail("bloque de longitud " + std::to_string(length));
    const Bytes chunk = b.sub(pos, length);
    Chunk c;
    c.type = chunk.u16(4);
    if (c.type == kNames) {
      hadNames_ = true;
      for (std::size_t q = 6; q < chunk.size();) {
        const std::size_t n = chunk.u16(q);
        const Bytes name = chunk.sub(q + 2, n);
        names_.push_back(decodeUnicode(name.data(), name.size()));
        q += 2 + n;
      }
      c.raw.clear();
    } else if (c.type <= 2) {
      const std::size_t headerLength = chunk.u32(6);
      const Bytes header = chunk.sub(6, headerLength);
      c.header.assign(header.data(), header.data() + header.size());
      const Bytes name = header.sub(6, header.u16(4));
      c.target = decodeUnicode(name.data(), name.size());
      for (std::size_t q = 6 + headerLength; q < chunk.size();) {
        const std::size_t n = chunk.u16(q);
        if (n < 8) chunk.fail("registro de propiedad de longitud " + std::to_string(n));
        const Bytes raw = chunk.sub(q, n);
        c.records.push_back({raw.u16(4), ByteString(raw.data(), raw.data() + raw.size())});
        q += n;
      }
    } else {
      c.raw.assign(chunk.data(), chunk.data() + chunk.size());
    }
    chunks_.push_back(std::move(c));
    pos += length;
  }
}

PropertyBlob::Chunk* PropertyBlob::find(const std::string& target) {
  for (Chunk& c : chunks_)
    if (c.type <= 2 && c.type != kNames && !c.header.empty() && sameName(c.target, target))
      return &c;
  return nullptr;
}

std::uint16_t PropertyBlob::nameIndex(const std::string& name) {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (sameName(names_[i], name)) return static_cast<std::uint16_t>(i);
  names_.push_back(name);
  if (!hadNames_) {
    chunks_.insert(chunks_.begin(), Chunk{kNames, {}, {}, {}, {}});
    hadNames_ = true;
  }
  return static_cast<std::uint16_t>(names_.size() - 1);
}

void PropertyBlob::set(const std::string& target, const std::string& name, std::uint8_t jetType,
                       const ByteString& value) {
  const std::uint16_t index = nameIndex(name);
  Chunk* c = find(target);
  if (!c) {
    Chunk fresh;
    fresh.type = target.empty() ? kObject : kColumn;
    fresh.target = target;
    const ByteString encoded = encodeUnicode(target);
    put32(fresh.header, 6 + encoded.size());
    put16(fresh.header, encoded.size());
    fresh.header.insert(fresh.header.end(), encoded.begin(), encoded.end());
    chunks_.push_back(std::move(fresh));
    c = &chunks_.back();
  }
  for (Record& r : c->records)
    if (r.name == index) {
      r.raw = record(index, jetType, value);
      return;
    }
  c->records.push_back({index, record(index, jetType, value)});
}

void PropertyBlob::remove(const std::string& target, const std::string& name) {
  Chunk* c = find(target);
  if (!c) return;
  std::erase_if(c->records, [&](const Record& r) {
    return r.name < names_.size() && sameName(names_[r.name], name);
  });
}

void PropertyBlob::removeTarget(const std::string& target) {
  std::erase_if(chunks_, [&](const Chunk& c) {
    return c.type != kNames && c.type <= 2 && !c.header.empty() && sameName(c.target, target);
  });
}

bool PropertyBlob::empty() const { return chunks_.empty(); }

ByteString PropertyBlob::bytes() const {
  ByteString out(kSignature, kSignature + 4);
  for (const Chunk& c : chunks_) {
    ByteString body;
    if (c.type == kNames) {
      for (const std::string& n : names_) {
        const ByteString encoded = encodeUnicode(n);
        put16(body, encoded.size());
        body.insert(body.end(), encoded.begin(), encoded.end());
      }
    } else if (!c.header.empty()) {
      body = c.header;
      for (const Record& r : c.records) body.insert(body.end(), r.raw.begin(), r.raw.end());
    } else {
      out.insert(out.end(), c.raw.begin(), c.raw.end());
      continue;
    }
    put32(out, 6 + body.size());
    put16(out, c.type);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace brenik::jet
