#include "platform/access/pages/Journal.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/pages/Disk.h"
#include "util/Calendar.h"

namespace brenik::jet {

namespace {

// Layout: magic; the file's size before and after the change; the run's backup (length 4, then
// its path); the number of entries; each entry: offset 8, length 4, the old bytes, and a digest
// of the new bytes of each 512-byte sector; then a digest of everything before it. A journal
// whose digest does not match was cut short while it was written. Version 3 digests in four
// lanes; a journal of version 2, left by an earlier build, is still undone.
constexpr char kMagic[16] = {'B', 'R', 'E', 'N', 'I', 'K', '-', 'D',
                             'I', 'A', 'R', 'I', 'O', '-', '3', '\n'};
constexpr std::size_t kMagicPrefix = 14;  // "BRENIK-DIARIO-": a journal of some version of ours
constexpr char kVersion2 = '2';
constexpr unsigned kLanes = 4;  // of this version's digest: its fast path keeps four in locals
constexpr std::size_t kSector = 512;
constexpr std::size_t kEntryHeader = 8 + 4;
constexpr std::size_t kMaxEntry = 1u << 20;
constexpr std::size_t kChunk = 1u << 20;

// 64 bits, a word at a time; each step is one-to-one in the word, so a sector that differs from
// another in one word never has its digest. Word k goes to lane k mod `lanes`: four lanes run
// side by side (the journal digests every byte a change writes, twice), and the lanes' values
// are digested in turn. One lane is version 2's digest.
class Digest {
 public:
  explicit Digest(unsigned lanes) : lanes_(lanes) { h_.fill(kStart); }

  void add(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && filled_ != 0; ++i) addByte(p[i]);
    // In locals: a store through the bytes' type could change them, as far as the compiler
    // knows, so members would be read again at every word.
    if (lanes_ == 4 && i + 32 <= n) {  // four words go round the lanes back to `lane_`
      std::uint64_t a = h_[lane_], b = h_[(lane_ + 1) % 4], c = h_[(lane_ + 2) % 4],
                    d = h_[(lane_ + 3) % 4];
      for (; i + 32 <= n; i += 32) {
        a = mix(a, wordAt(p + i));
        b = mix(b, wordAt(p + i + 8));
        c = mix(c, wordAt(p + i + 16));
        d = mix(d, wordAt(p + i + 24));
      }
      h_[lane_] = a, h_[(lane_ + 1) % 4] = b, h_[(lane_ + 2) % 4] = c, h_[(lane_ + 3) % 4] = d;
    }
    if (lanes_ == 1 && i + 8 <= n) {
      std::uint64_t h = h_[0];
      for (; i + 8 <= n; i += 8) h = mix(h, wordAt(p + i));
      h_[0] = h;
    }
    for (; i + 8 <= n; i += 8) addWord(wordAt(p + i));
    for (; i < n; ++i) addByte(p[i]);
  }
  std::uint64_t value() {
    if (filled_ > 0) addWord(word_);
    if (lanes_ == 1) return h_[0];
    std::uint64_t out = kStart;
    for (unsigned l = 0; l < lanes_; ++l) out = mix(out, h_[l]);
    return out;
  }

 private:
  static constexpr std::uint64_t kStart = 0xcbf29ce484222325ull;
  static std::uint64_t wordAt(const std::uint8_t* p) {  // little-endian
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  }
  static std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h ^= word;
    h *= 0x100000001b3ull;
    return h ^ (h >> 29);
  }
  void addByte(std::uint8_t b) {
    word_ |= std::uint64_t{b} << (8 * filled_);
    if (++filled_ == 8) addWord(word_);
  }
  void addWord(std::uint64_t w) {
    h_[lane_] = mix(h_[lane_], w);
    lane_ = (lane_ + 1) % lanes_;
    word_ = 0;
    filled_ = 0;
  }
  unsigned lanes_;
  unsigned lane_ = 0;
  std::array<std::uint64_t, kLanes> h_{};
  std::uint64_t word_ = 0;
  unsigned filled_ = 0;
};

// The lanes of a journal's digest, by its version.
unsigned lanesOf(char version) { return version == kVersion2 ? 1 : kLanes; }

std::uint64_t digestOf(const std::uint8_t* p, std::size_t n, unsigned lanes) {
  Digest d(lanes);
  d.add(p, n);
  return d.value();
}

std::size_t sectorsOf(std::size_t length) { return (length + kSector - 1) / kSector; }

void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

int step(const char* name) { return diskStep(name); }

struct Entry {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> old;
  std::vector<std::uint64_t> fresh;  // digest of each sector's new bytes
};

struct Contents {
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
  std::string backup;
  std::vector<Entry> entries;
  unsigned lanes = kLanes;  // of its digests
};

enum class Reading { Complete, CutShort, OtherVersion };

// Reads a journal's bytes; a journal cut short, or of another version of ours, says so.
Reading parse(const std::vector<std::uint8_t>& all, Contents& out) {
  if (all.size() < sizeof kMagic + 8) return Reading::CutShort;
  if (std::memcmp(all.data(), kMagic, kMagicPrefix) != 0) return Reading::CutShort;
  const char version = static_cast<char>(all[kMagicPrefix]);
  if ((version != kMagic[kMagicPrefix] && version != kVersion2) ||
      all[kMagicPrefix + 1] != static_cast<std::uint8_t>(kMagic[kMagicPrefix + 1]))
    return Reading::OtherVersion;
  out.lanes = lanesOf(version);
  const std::size_t end = all.size() - 8;
  if (le64(all.data() + end) != digestOf(all.data(), end, out.lanes)) return Reading::CutShort;
  // A complete journal of this version that does not parse is not one we wrote.
  std::size_t pos = sizeof kMagic;
  const auto need = [&](std::size_t n) {
    if (end - pos < n) throw Reading::OtherVersion;
  };
  try {
    need(8 + 8 + 4);
    out.oldSize = le64(all.data() + pos);
    out.newSize = le64(all.data() + pos + 8);
    const std::uint32_t backupLength = le32(all.data() + pos + 16);
    pos += 20;
    need(backupLength);
    out.backup.assign(reinterpret_cast<const char*>(all.data() + pos), backupLength);
    pos += backupLength;
    need(4);
    const std::uint32_t count = le32(all.data() + pos);
    pos += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
      need(kEntryHeader);
      Entry e;
      e.offset = le64(all.data() + pos);
      const std::uint32_t length = le32(all.data() + pos + 8);
      pos += kEntryHeader;
      if (length > kMaxEntry) throw Reading::OtherVersion;
      need(length);
      e.old.assign(all.data() + pos, all.data() + pos + length);
      pos += length;
      need(8 * sectorsOf(length));
      for (std::size_t s = 0; s < sectorsOf(length); ++s, pos += 8)
        e.fresh.push_back(le64(all.data() + pos));
      out.entries.push_back(std::move(e));
    }
  } catch (Reading r) {
    return r;
  }
  return pos == end ? Reading::Complete : Reading::OtherVersion;
}

// Calls `visit(first, last)` for each run of `pages` that lie end to end, in the order given,
// none longer than kChunk: a change of many pages reaches the disk in a few calls.
template <typename Visit>
void forRuns(const std::vector<PageWrite>& pages, Visit&& visit) {
  for (std::size_t first = 0; first < pages.size();) {
    std::size_t last = first;
    std::uint64_t length = pages[first].size;
    while (last + 1 < pages.size() && pages[last + 1].offset == pages[last].offset + pages[last].size &&
           length + pages[last + 1].size <= kChunk)
      length += pages[++last].size;
    visit(first, last);
    first = last + 1;
  }
}

// What a change overwrites, for its journal: each place with the digests of its new bytes, in
// runs that lie end to end. The old bytes are not held: they go from the file to the journal a
// run at a time.
struct Place {
  std::uint64_t offset = 0;
  std::size_t length = 0;
  std::vector<std::uint64_t> fresh;  // digest of each sector's new bytes
};
struct Run {
  std::size_t first = 0, count = 0;  // places
  std::uint64_t start = 0, length = 0;
};
struct Plan {
  std::uint64_t oldSize = 0, newSize = 0;
  std::string backup;
  std::vector<Place> places;
  std::vector<Run> runs;
};

Plan plan(std::uint64_t size, const std::vector<PageWrite>& pages, std::uint64_t newSize,
          const std::string& backup) {
  Plan out{size, newSize, backup, {}, {}};
  forRuns(pages, [&](std::size_t first, std::size_t last) {
    if (pages[first].offset >= size) return;  // new at the end of the file: nothing to keep
    Run run{out.places.size(), 0, pages[first].offset, 0};
    for (std::size_t i = first; i <= last && pages[i].offset < size; ++i) {
      const PageWrite& p = pages[i];
      Place place{p.offset, static_cast<std::size_t>(std::min<std::uint64_t>(p.size, size - p.offset)), {}};
      for (std::size_t at = 0; at < place.length; at += kSector)
        place.fresh.push_back(digestOf(p.data + at, std::min(kSector, place.length - at), kLanes));
      run.length += place.length;
      ++run.count;
      out.places.push_back(std::move(place));
    }
    out.runs.push_back(run);
  });
  return out;
}

// Writes `pages` run by run; 0 or the errno value of the step that failed.
int writePages(int fd, const std::vector<PageWrite>& pages) {
  std::vector<Disk::Piece> run;
  int e = 0;
  forRuns(pages, [&](std::size_t first, std::size_t last) {
    if (e == 0) e = step("escribir");
    if (e != 0) return;
    run.clear();
    for (std::size_t i = first; i <= last; ++i) run.push_back({pages[i].data, pages[i].size});
    e = disk().write(fd, run, pages[first].offset);
  });
  return e;
}

// The journal's bytes, a run at a time, each handed to `write` as pieces: the entries' old bytes
// are written from where `read` put them (0 or an errno value), not copied again. Stops at the
// first failure of either and returns it.
template <typename Read, typename Write>
int serialize(const Plan& c, Read&& read, Write&& write) {
  std::vector<std::uint8_t> head(kMagic, kMagic + sizeof kMagic), old, marks, tail;
  std::vector<Disk::Piece> pieces;
  Digest sum(kLanes);
  const auto send = [&] {
    for (const Disk::Piece& p : pieces) sum.add(p.data, p.length);
    const int e = write(std::span<const Disk::Piece>(pieces));
    pieces.clear();
    return e;
  };
  put64(head, c.oldSize);
  put64(head, c.newSize);
  put32(head, static_cast<std::uint32_t>(c.backup.size()));
  head.insert(head.end(), c.backup.begin(), c.backup.end());
  put32(head, static_cast<std::uint32_t>(c.places.size()));
  pieces.push_back({head.data(), head.size()});
  for (const Run& run : c.runs) {
    old.resize(static_cast<std::size_t>(run.length));
    if (const int e = read(run.start, old)) return e;
    // Each entry's header and digests, in room taken at once so that the pieces stay valid.
    std::size_t room = 0;
    for (std::size_t i = run.first; i < run.first + run.count; ++i)
      room += kEntryHeader + 8 * c.places[i].fresh.size();
    marks.clear();
    marks.reserve(room);
    for (std::size_t i = run.first; i < run.first + run.count; ++i) {
      const Place& p = c.places[i];
      const std::size_t at = marks.size();
      put64(marks, p.offset);
      put32(marks, static_cast<std::uint32_t>(p.length));
      pieces.push_back({marks.data() + at, kEntryHeader});
      pieces.push_back({old.data() + (p.offset - run.start), p.length});
      const std::size_t digests = marks.size();
      for (std::uint64_t d : p.fresh) put64(marks, d);
      pieces.push_back({marks.data() + digests, marks.size() - digests});
    }
    if (const int e = send()) return e;
  }
  if (!pieces.empty())
    if (const int e = send()) return e;
  put64(tail, sum.value());
  pieces.push_back({tail.data(), tail.size()});
  return write(std::span<const Disk::Piece>(pieces));
}

// Removes the journal, durably; 0 or the errno value of the step that failed.
int removeJournal(const std::string& jpath) {
  int e = step("diario-borrar");
  if (e == 0) e = disk().remove(jpath);
  if (e == 0) e = step("diario-borrar-fsync");
  if (e == 0) e = disk().syncFolderOf(jpath);
  return e;
}

// Writes the journal and makes it durable, name included; on failure nothing is left of it.
void writeJournal(int dbfd, const std::string& path, const std::string& jpath, const Plan& c) {
  int fd = -1;
  int e = step("diario-crear");
  if (e == 0) e = disk().open(jpath, O_WRONLY | O_CREAT | O_EXCL, 0600, fd);
  if (e != 0) {
    if (e == EEXIST)
      throw WriteFailure("Ya hay un cambio a medio hacer en '" + path + "' (queda '" + jpath +
                             "'); vuelva a abrir la base de datos para deshacerlo. El archivo no "
                             "se ha modificado.",
                         true);
    throw WriteFailure("No se puede crear el diario '" + jpath + "' junto a '" + path +
                           "': " + systemError(e) + ". El archivo no se ha modificado.",
                       true);
  }
  OpenFile file(fd);
  std::uint64_t at = 0;
  int unread = 0;
  e = serialize(
      c,
      [&](std::uint64_t offset, std::vector<std::uint8_t>& out) {
        unread = disk().read(dbfd, out.data(), out.size(), offset);
        return unread;
      },
      [&](std::span<const Disk::Piece> pieces) {
        int err = step("diario-escribir");
        if (err == 0) err = disk().write(fd, pieces, at);
        for (const Disk::Piece& p : pieces) at += p.length;
        return err;
      });
  if (unread != 0) {
    file.reset();
    disk().remove(jpath);
    throw WriteFailure("No se puede leer '" + path + "': " + systemError(unread) +
                           ". El archivo no se ha modificado.",
                       true);
  }
  if (e == 0) e = step("diario-fsync");
  if (e == 0) e = disk().sync(fd);
  file.reset();
  if (e == 0) e = step("diario-fsync-carpeta");
  if (e == 0) e = disk().syncFolderOf(jpath);
  if (e != 0) {
    // One that stays is found at the next opening: cut short, or whole with the file untouched.
    disk().remove(jpath);
    throw WriteFailure("No se puede escribir el diario '" + jpath + "': " + systemError(e) +
                           ". El archivo no se ha modificado.",
                       true);
  }
}

// The bytes of the journal at `jpath`; 0 or the errno value of the read that failed.
int readJournal(const std::string& jpath, std::vector<std::uint8_t>& all) {
  int jfd = -1;
  if (const int e = disk().open(jpath, O_RDONLY, 0, jfd)) return e;
  OpenFile journal(jfd);
  std::uint64_t length = 0;
  if (const int e = disk().size(jfd, length)) return e;
  all.resize(static_cast<std::size_t>(length));
  return disk().read(jfd, all.data(), all.size(), 0);
}

// Puts the old bytes back and the old size; 0 or the errno value of the step that failed.
int putBack(int fd, const Contents& c) {
  for (const Entry& e : c.entries) {
    if (const int err = step("restaurar")) return err;
    if (const int err = disk().write(fd, e.old.data(), e.old.size(), e.offset)) return err;
  }
  if (const int err = step("restaurar-tamano")) return err;
  if (const int err = disk().truncate(fd, c.oldSize)) return err;
  if (const int err = step("restaurar-fsync")) return err;
  return disk().sync(fd);
}

// Whether the file holds, in every place the journal names, either the old bytes or the new
// ones: the state the journal was made from, part way through its change. `untouched` tells
// whether it holds the old ones everywhere.
bool belongs(int fd, const Contents& c, bool& untouched) {
  std::uint64_t size = 0;
  if (disk().size(fd, size) != 0) return false;
  if (size != c.oldSize && size != c.newSize) return false;
  untouched = size == c.oldSize;
  std::vector<std::uint8_t> now;
  for (const Entry& e : c.entries) {
    if (e.offset > size || e.old.size() > size - e.offset) return false;
    now.resize(e.old.size());
    if (disk().read(fd, now.data(), now.size(), e.offset) != 0) return false;
    for (std::size_t s = 0, at = 0; at < now.size(); ++s, at += kSector) {
      const std::size_t n = std::min(kSector, now.size() - at);
      if (std::memcmp(now.data() + at, e.old.data() + at, n) == 0) continue;
      if (digestOf(now.data() + at, n, c.lanes) != e.fresh[s]) return false;
      untouched = false;
    }
  }
  return true;
}

std::string backupSentence(const std::string& backup, const char* when) {
  if (backup.empty()) return {};
  return std::string(" La copia de seguridad de ") + when + " es '" + backup + "'.";
}

// A journal that is not this file's: renamed to say so, never applied.
Recovery setAside(const std::string& path, const std::string& jpath, const char* why) {
  const std::string aside = jpath + ".no-corresponde-" + fileStamp();
  if (const int e = disk().rename(jpath, aside))
    fail("El diario '" + jpath + "' no corresponde a '" + path + "' tal como está ahora (" + why +
         "), y no se puede apartar: " + systemError(e) +
         ". No se abre el archivo; aparte ese diario a mano.");
  // A rename lost to a power cut brings the journal back, to be set aside again.
  disk().syncFolderOf(jpath);
  return {"El diario '" + jpath + "' no corresponde a '" + path + "' tal como está ahora (" +
              why + "), así que no se ha aplicado: se ha apartado como '" + aside +
              "'. Esta vez '" + path +
              "' se abre sólo para leerlo. Si es la copia que quería recuperar, borre el diario "
              "apartado; si no, compruébelo antes con brenik-compara --comprobar.",
          true};
}

}  // namespace

WriteFailure::WriteFailure(std::string description, bool untouched)
    : Failure(kJetFailure, std::move(description)), untouched_(untouched) {}

std::string journalPath(const std::string& databasePath) { return databasePath + "-diario"; }

std::string writeJournaled(int fd, const std::string& path, std::uint64_t size,
                           const std::vector<PageWrite>& pages, std::uint64_t newSize,
                           const std::string& backup) {
  const std::string jpath = journalPath(path);
  writeJournal(fd, path, jpath, plan(size, pages, newSize, backup));
  // From here the journal is durable: whatever fails puts the old bytes back.
  std::string what = "No se puede escribir en '" + path + "'";
  int e = 0;
  if (newSize > size) {
    // Room for the new pages first, so that a full disk stops the change before it starts.
    e = step("crecer");
    if (e == 0) e = disk().allocate(fd, size, newSize - size);
    if (e != 0) what = "No se puede ampliar '" + path + "'";
  }
  if (e == 0) e = writePages(fd, pages);
  if (e == 0) e = step("fsync");
  if (e == 0) e = disk().sync(fd);
  // The change is complete once the journal is gone; a journal that stays would undo it at the
  // next opening, so that is undone now and said.
  if (e == 0) e = step("diario-borrar");
  if (e == 0) e = disk().remove(jpath);
  if (e != 0) {
    // The old bytes are where the journal keeps them.
    std::vector<std::uint8_t> all;
    Contents c;
    if (readJournal(jpath, all) == 0 && parse(all, c) == Reading::Complete && putBack(fd, c) == 0) {
      // The journal may stay when even its removal fails: its pages now match the file's, so
      // the next opening only removes it.
      removeJournal(jpath);
      throw WriteFailure(what + ": " + systemError(e) + ". El archivo no se ha modificado.", true);
    }
    throw WriteFailure(what + ": " + systemError(e) +
                           ". El archivo ha quedado a medio modificar: la próxima vez que se "
                           "abra, el diario '" +
                           jpath + "' lo devolverá a como estaba (no lo borre)." +
                           backupSentence(backup, "antes de esta ejecución"),
                       false);
  }
  e = step("diario-borrar-fsync");
  if (e == 0) e = disk().syncFolderOf(jpath);
  if (e != 0)
    return "El cambio en '" + path + "' está hecho, pero no se ha podido asegurar en el disco que "
           "su diario se ha borrado (" + systemError(e) + "): si el equipo se apagara ahora, la "
           "próxima apertura desharía ese cambio.";
  return {};
}

Recovery recoverJournal(const std::string& path) {
  const std::string jpath = journalPath(path);
  const auto unreadable = [&](int e) {
    fail("No se puede leer el diario '" + jpath + "' de un cambio a medio hacer en '" + path +
         "': " + systemError(e) + ". No se abre el archivo, que podría estar a medio modificar; "
         "compruebe el disco y vuelva a intentarlo.");
  };
  std::vector<std::uint8_t> all;
  if (const int e = readJournal(jpath, all)) {
    if (e == ENOENT) return {};
    unreadable(e);
  }

  Contents c;
  const Reading reading = parse(all, c);
  if (reading == Reading::CutShort) {
    // The database is touched only once its journal is whole and on the disk.
    if (const int e = disk().remove(jpath))
      fail("Queda un diario incompleto '" + jpath + "' que no se puede borrar: " +
           systemError(e) + ". No se abre '" + path + "'.");
    // A removal lost to a power cut brings it back, to be removed again.
    disk().syncFolderOf(jpath);
    return {"Se ha borrado el diario incompleto '" + jpath +
                "' de una ejecución que se interrumpió antes de empezar a modificar '" + path +
                "': el archivo está como estaba.",
            false};
  }
  if (reading == Reading::OtherVersion)
    return setAside(path, jpath, "es de otra versión de este programa");

  int fd = -1;
  if (const int e = disk().open(path, O_RDWR, 0, fd))
    fail("'" + path + "' tiene un cambio a medio hacer (diario '" + jpath +
         "') y no se puede abrir para deshacerlo: " + systemError(e) + ".");
  OpenFile file(fd);
  bool untouched = false;
  if (!belongs(fd, c, untouched))
    return setAside(path, jpath, "¿se ha copiado encima una copia de seguridad?");
  if (!untouched) {
    if (const int e = putBack(fd, c))
      fail("'" + path + "' tiene un cambio a medio hacer (diario '" + jpath +
           "') y no se ha podido deshacer: " + systemError(e) +
           ". No se abre el archivo; el diario se conserva para la próxima vez.");
  }
  std::string said = untouched ? "'" + path + "' tenía el diario '" + jpath +
                                     "' de un cambio que se interrumpió antes de llegar al "
                                     "archivo: el archivo está como estaba."
                               : "'" + path +
                                     "' tenía un cambio a medio hacer de una ejecución que se "
                                     "interrumpió (diario '" +
                                     jpath +
                                     "'): se ha deshecho, y el archivo está como antes de ese "
                                     "cambio; los cambios que aquella ejecución terminó siguen "
                                     "hechos. Vuelva a comparar para ver qué falta.";
  said += backupSentence(c.backup, "antes de aquella ejecución");
  if (const int e = removeJournal(jpath))
    said += " No se ha podido borrar el diario (" + systemError(e) +
            "); la próxima apertura lo borrará.";
  return {said, true};
}

}  // namespace brenik::jet
