#include "platform/access/format/Header.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"

namespace brenik::jet {

namespace {

// The header area after 0x18 is RC4-encoded with a key that is the same in every file.
void rc4(std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + kKey[i % 4]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t a = 0, b = 0;
  for (std::size_t n = 0; n < size; ++n) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    data[n] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
}

}  // namespace

Header decodeHeader(const std::uint8_t* data, std::size_t size, const std::string& name) {
  static constexpr char kJet[] = "Standard Jet DB";
  static constexpr char kAce[] = "Standard ACE DB";
  const auto notJet = [&](const std::string& why) {
    fail("'" + name + "' no es una base de datos de Access (" + why + ")");
  };
  if (size < 0x18) notJet("el archivo es demasiado corto");
  const bool jet = std::memcmp(data + 4, kJet, sizeof kJet) == 0;
  const bool ace = std::memcmp(data + 4, kAce, sizeof kAce) == 0;
  if (data[0] != 0 || data[1] != 1 || data[2] != 0 || data[3] != 0 || !(jet || ace))
    notJet("falta la firma 'Standard Jet DB' o 'Standard ACE DB'");
  Header h;
  h.engine = jet ? kJet : kAce;
  const std::uint8_t release = data[0x14];
  // Jet names releases 0 and 1, ACE the later ones.
  if (jet ? release > 1 : release < 2 || release > 6)
    notJet("versión " + std::to_string(release) + " del formato no admitida");
  h.release = static_cast<Release>(release);
  h.version = release == 0 ? Version::Jet3 : Version::Jet4;
  const Format& f = formatFor(h.version);
  const std::size_t need = 0x18 + std::size_t{f.headerKeyLength};
  if (size < need) notJet("cabecera incompleta");
  std::uint8_t plain[kHeaderBytes];
  std::memcpy(plain, data, need);
  rc4(plain + 0x18, f.headerKeyLength);
  h.codePage = le16(plain + 0x3C);
  h.databaseKey = le32(plain + 0x3E);
  // The password: 20 bytes in Jet 3; in Jet 4, 40 bytes masked further with the creation date
  // taken as a whole number. None is all zero once unmasked.
  std::uint8_t mask[4] = {};
  std::size_t passwordBytes = 20;
  if (h.version == Version::Jet3) {
    h.sortOrder = le16(plain + 0x3A);
  } else {
    h.sortOrder = le16(plain + 0x6E);
    h.sortVersion = plain[0x71];
    const std::uint64_t bits = le64(plain + 0x72);
    std::memcpy(&h.created, &bits, sizeof h.created);
    const auto day = std::isfinite(h.created) && std::fabs(h.created) < 2e9
                         ? static_cast<std::int32_t>(h.created)
                         : 0;
    for (int i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>(std::uint32_t(day) >> (8 * i));
    passwordBytes = 40;
  }
  for (std::size_t i = 0; i < passwordBytes; ++i)
    h.password = h.password || (plain[0x42 + i] ^ mask[i % 4]) != 0;
  return h;
}

}  // namespace brenik::jet
