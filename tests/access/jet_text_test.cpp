// Text and property-blob decoding on small hand-made inputs (no fixtures needed).

#include <gtest/gtest.h>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/Properties.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

TEST(JetText, DecodesUcs2CompressedUnicodeAndCodePage) {
  struct Case {
    const char* name;
    bool unicode;
    Bytes8 stored;
    std::string utf8;
  } cases[] = {
      {"UCS-2", true, {'A', 0, 0xF1, 0, 'o', 0}, "A\xC3\xB1o"},
      {"comprimido", true, {0xFF, 0xFE, 'a', 'b', 'c'}, "abc"},
      {"comprimido con cambio de modo",
       true,
       {0xFF, 0xFE, 'a', 0, 0xAC, 0x20, 0, 'b'},
       "a\xE2\x82\xAC"
       "b"},
      {"par sustituto", true, {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"sustituto suelto", true, {0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},
      {"byte impar final", true, {'a', 0, 'b'}, "a"},
      {"Windows-1252", false, {'C', 'a', 'f', 0xE9, ' ', 0x80}, "Caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeText(c.unicode, c.stored.data(), c.stored.size()), c.utf8) << c.name;
}

TEST(JetText, NamesCompareIgnoringCase) {
  EXPECT_TRUE(sameName("MSysObjects", "msysOBJECTS"));
  EXPECT_FALSE(sameName("Tabla1", "Tabla10"));
}

// A Jet 4 property blob: signature, a names chunk, then one value chunk per object.
class PropertyBlob {
 public:
  PropertyBlob() { bytes_ = {'M', 'R', '2', 0}; }
  PropertyBlob& names(const std::vector<std::string>& names) {
    Bytes8 body;
    for (const auto& n : names) {
      put16(body, static_cast<std::uint16_t>(n.size() * 2));
      for (char c : n) put16(body, static_cast<std::uint8_t>(c));
    }
    chunk(0x80, body);
    return *this;
  }
  PropertyBlob& values(const std::string& target, const std::vector<Bytes8>& records) {
    Bytes8 body;
    put32(body, static_cast<std::uint32_t>(6 + target.size() * 2));
    put16(body, static_cast<std::uint16_t>(target.size() * 2));
    for (char c : target) put16(body, static_cast<std::uint8_t>(c));
    for (const auto& r : records) body.insert(body.end(), r.begin(), r.end());
    chunk(target.empty() ? 0 : 1, body);
    return *this;
  }
  static Bytes8 record(std::uint8_t type, std::uint16_t name, const Bytes8& value) {
    Bytes8 r;
    put16(r, static_cast<std::uint16_t>(8 + value.size()));
    r.push_back(0);
    r.push_back(type);
    put16(r, name);
    put16(r, static_cast<std::uint16_t>(value.size()));
    r.insert(r.end(), value.begin(), value.end());
    return r;
  }
  const Bytes8& bytes() const { return bytes_; }

 private:
  void chunk(std::uint16_t type, const Bytes8& body) {
    put32(bytes_, static_cast<std::uint32_t>(6 + body.size()));
    put16(bytes_, type);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  Bytes8 bytes_;
};

Properties decode(const Bytes8& b) {
  return decodeProperties(Bytes(b.data(), b.size(), 7, "lista de propiedades"), true);
}

TEST(JetProperties, DecodesTableAndColumnProperties) {
  PropertyBlob blob;
  blob.names({"Description", "DefaultValue", "Required", "ColumnWidth"})
      .values("", {PropertyBlob::record(10, 0, {'T', 0, 'a', 0, 'b', 0})})
      .values("Precio", {PropertyBlob::record(12, 1, {'0', 0}), PropertyBlob::record(1, 2, {1}),
                         PropertyBlob::record(3, 3, {0xFF, 0xFF})});
  const Properties p = decode(blob.bytes());
  EXPECT_EQ(p.value("", "Description"), Value("Tab"));
  EXPECT_EQ(p.value("precio", "defaultvalue"), Value("0"));
  EXPECT_EQ(p.value("Precio", "Required"), Value(true));
  EXPECT_EQ(p.value("Precio", "ColumnWidth"), Value(-1));
  EXPECT_TRUE(p.value("Precio", "Format").isEmpty());
  EXPECT_TRUE(decode({}).sets.empty());
}

TEST(JetProperties, DamagedBlobsFailWithADescription) {
  PropertyBlob good;
  good.names({"Required"}).values("Col", {PropertyBlob::record(1, 0, {1})});
  Bytes8 truncated = good.bytes();
  truncated.resize(truncated.size() - 3);
  Bytes8 badName =
      PropertyBlob().names({"Required"}).values("Col", {PropertyBlob::record(1, 5, {1})}).bytes();
  Bytes8 badSignature = good.bytes();
  badSignature[0] = 'X';
  Bytes8 zeroLength = good.bytes();
  zeroLength[4] = zeroLength[5] = zeroLength[6] = zeroLength[7] = 0;
  struct Case {
    const char* name;
    Bytes8 blob;
  } cases[] = {{"truncado", truncated},
               {"nombre inexistente", badName},
               {"sin firma", badSignature},
               {"bloque de longitud cero", zeroLength}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      decode(c.blob);
      FAIL();
    } catch (const Failure& f) {
      EXPECT_EQ(f.description().rfind("página 7: lista de propiedades dañada", 0), 0u)
          << f.description();
    }
  }
}

}  // namespace
}  // namespace brenik::jet
