#include "platform/access/read/Properties.h"

#include <cstring>

#include "platform/access/format/Text.h"
#include "platform/access/read/Values.h"

namespace brenik::jet {

namespace {

constexpr std::uint16_t kNamesChunk = 0x80;

std::string text(const Bytes& b, bool unicode) { return decodeText(unicode, b.data(), b.size()); }

// A value chunk: a header (its own length, the target name), then records of
// (length, ddl flag, type, name index, value length, value) up to the end of the chunk.
PropertySet readSet(const Bytes& block, const std::vector<std::string>& names, bool unicode) {
  PropertySet set;
  const std::size_t nameLength = block.u16(4);
  set.target = text(block.sub(6, nameLength), unicode);
  std::size_t pos = 6 + nameLength;
  while (pos < block.size()) {
    const std::size_t recordLength = block.u16(pos);
    if (recordLength < 8)
      block.fail("registro de propiedad de longitud " + std::to_string(recordLength));
    const Bytes record = block.sub(pos, recordLength);
    Property p;
    p.ddl = record.u8(2);
    p.type = record.u8(3);
    const std::size_t nameIndex = record.u16(4);
    if (nameIndex >= names.size())
      record.fail("la propiedad usa el nombre " + std::to_string(nameIndex) + " de " +
                  std::to_string(names.size()));
    p.name = names[nameIndex];
    p.value = decodeValue(p.type, record.sub(8, record.u16(6)), unicode, 0, nullptr);
    set.properties.push_back(std::move(p));
    pos += recordLength;
  }
  return set;
}

}  // namespace

const Property* PropertySet::find(const std::string& name) const {
  for (const Property& p : properties)
    if (sameName(p.name, name)) return &p;
  return nullptr;
}

const PropertySet* Properties::forTarget(const std::string& target) const {
  for (const PropertySet& s : sets)
    if (sameName(s.target, target)) return &s;
  return nullptr;
}

Value Properties::value(const std::string& target, const std::string& name) const {
  const PropertySet* s = forTarget(target);
  const Property* p = s ? s->find(name) : nullptr;
  return p ? p->value : Value();
}

Properties decodeProperties(const Bytes& blob, bool unicode) {
  Properties out;
  if (blob.size() == 0) return out;
  static constexpr char kJet4[] = "MR2";
  static constexpr char kJet3[] = "KKD";
  if (std::memcmp(blob.sub(0, 4).data(), unicode ? kJet4 : kJet3, 4) != 0)
    blob.fail("falta la firma de la lista de propiedades");
  std::vector<std::string> names;
  std::size_t pos = 4;
  while (pos < blob.size()) {
    const std::size_t length = blob.u32(pos);
    if (length < 6) blob.fail("bloque de longitud " + std::to_string(length));
    const Bytes chunk = blob.sub(pos, length);
    const std::uint16_t type = chunk.u16(4);
    if (type == kNamesChunk) {
      for (std::size_t q = 6; q < chunk.size();) {
        const std::size_t n = chunk.u16(q);
        names.push_back(text(chunk.sub(q + 2, n), unicode));
        q += 2 + n;
      }
    } else if (type <= 2) {
      out.sets.push_back(readSet(chunk.sub(6, chunk.size() - 6), names, unicode));
    }
    pos += length;
  }
  return out;
}

}  // namespace brenik::jet
