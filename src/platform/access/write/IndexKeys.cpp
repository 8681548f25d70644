#include "platform/access/write/IndexKeys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include "platform/access/format/Errors.h"
#include "platform/access/format/GeneralSortOrder.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/Rows.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

constexpr std::uint8_t kAscending = 0x7F;
constexpr std::uint8_t kNullAscending = 0x00;
// Text keys: the primary weights end with this, and so does each later run.
constexpr std::uint8_t kEndRun = 0x01;
constexpr std::uint8_t kNoAccent = 0x02;
constexpr std::uint8_t kEndKey = 0x00;
// A positional character: 0x8000 | (7 + 4 × characters before it), big endian, then 0x06 and
// its code.
constexpr unsigned kPositionFlag = 0x8000;
constexpr unsigned kPositionBase = 7;
constexpr unsigned kPositionStep = 4;
constexpr std::uint8_t kPositionMid = 0x06;
// Binary and GUID keys: 8-byte segments, each followed by 9 when more follow, else by the
// count of bytes it holds.
constexpr std::size_t kSegment = 8;
constexpr std::uint8_t kMoreSegments = 9;
constexpr std::size_t kGuidBytes = 16;
constexpr std::uint16_t kGeneralOrder = 1033;
constexpr char32_t kSharpS = 0x00DF;

const GeneralWeight* weightOf(char32_t c) {
  // Most text is Latin-1: those characters are looked up directly.
  static const std::array<const GeneralWeight*, 256> latin1 = [] {
    std::array<const GeneralWeight*, 256> table{};
    for (const GeneralWeight& w : kGeneralWeights)
      if (w.ch < 256) table[w.ch] = &w;
    return table;
  }();
  if (c < 256) return latin1[c];
  const auto it = std::lower_bound(kGeneralWeights.begin(), kGeneralWeights.end(), c,
                                   [](const GeneralWeight& w, char32_t x) { return w.ch < x; });
  return it != kGeneralWeights.end() && it->ch == c ? &*it : nullptr;
}

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// "'Ł' (U+0141)" (a control character is not shown).
std::string characterName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return "'" + (c < 0x20 ? std::string() : utf8Of(c)) + "' (" + code + ")";
}

[[noreturn]] void unsupportedCharacter(const std::string& text, char32_t c) {
  refuse(kJetIntegrity, "No se puede calcular la clave de índice del texto '" + text +
                            "': el carácter " + characterName(c) +
                            " no está en el orden de clasificación General admitido.");
}

// Letters weigh from 'a' to 'z'.
constexpr std::uint8_t kFirstLetter = 0x4A;
constexpr std::uint8_t kLastLetter = 0x78;

// Æ, Œ, Þ and their small letters weigh as two letters, like ß.
bool twoLetters(const GeneralWeight& w) {
  return w.primary[0] >= kFirstLetter && w.primary[0] <= kLastLetter &&
         w.primary[1] >= kFirstLetter && w.primary[1] <= kLastLetter;
}

// The Access that gives ß two positions may give them two as well: no file it wrote shows one.
[[noreturn]] void unknownInTwoPositions(const std::string& text, char32_t c) {
  refuse(kJetIntegrity, "No se puede calcular la clave de índice del texto '" + text +
                            "': este índice pesa la 'ß' como dos letras, y no se sabe cómo pesa "
                            "el carácter " +
                            characterName(c) + ".");
}

[[noreturn]] void undecidedSharpS(const std::string& text) {
  refuse(kJetIntegrity, "No se puede calcular la clave de índice del texto '" + text +
                            "': Access escribe la " + characterName(kSharpS) +
                            " de dos formas en las claves, y ninguna entrada de este índice dice "
                            "cuál usa.");
}

// Stored little endian, keyed big endian.
void appendReversed(ByteString& out, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) out.push_back(p[i]);
}

void appendInteger(ByteString& out, const Bytes& data, std::size_t n) {
  data.require(0, n);
  const std::size_t at = out.size();
  appendReversed(out, data.data(), n);
  out[at] ^= 0x80;
}

// Floating point: positive values with the sign bit flipped, negative ones wholly inverted.
void appendFloat(ByteString& out, const Bytes& data, std::size_t n) {
  data.require(0, n);
  const std::size_t at = out.size();
  appendReversed(out, data.data(), n);
  if (out[at] & 0x80) {
    for (std::size_t i = at; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
  } else {
    out[at] ^= 0x80;
  }
}

// The GUID's 16 bytes in the order of its text: the row stores its first three groups little
// endian.
std::array<std::uint8_t, kGuidBytes> guidText(const std::uint8_t* p) {
  std::array<std::uint8_t, kGuidBytes> out{};
  std::copy(p, p + kGuidBytes, out.begin());
  std::reverse(out.begin(), out.begin() + 4);
  std::reverse(out.begin() + 4, out.begin() + 6);
  std::reverse(out.begin() + 6, out.begin() + 8);
  return out;
}

// A value of no bytes has no segment at all: the flag alone (binIdxTestV2010.accdb).
void appendSegments(ByteString& out, const std::uint8_t* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t take = std::min(kSegment, n - done);
    out.insert(out.end(), p + done, p + done + take);
    out.insert(out.end(), kSegment - take, 0);
    done += take;
    out.push_back(done < n ? kMoreSegments : static_cast<std::uint8_t>(take));
  }
}

bool keyedType(ColumnType type) {
  switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Money:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Binary:
    case ColumnType::Text:
    case ColumnType::Guid:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void unsupportedType(const Column& column) {
  refuse(kJetIntegrity, "No se puede calcular la clave de índice de la columna '" + column.name +
                            "': este programa no calcula claves de índice de su tipo.");
}

}  // namespace

namespace {

std::string utf8Of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) out += utf8Of(c);
  return out;
}

// A positional character's code, at `position` (characters weighed before it).
void appendPositional(ByteString& positional, std::size_t position, std::uint8_t code) {
  const unsigned at = kPositionFlag | (kPositionBase + kPositionStep * static_cast<unsigned>(position));
  positional.insert(positional.end(),
                    {static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), kPositionMid, code});
}

// What follows the primary weights: the accents up to the last there is, the positional codes.
void endKey(ByteString& key, const ByteString& accents, std::size_t accentEnd,
            const ByteString& positional) {
  key.push_back(kEndRun);
  key.insert(key.end(), accents.begin(), accents.begin() + static_cast<std::ptrdiff_t>(accentEnd));
  if (!positional.empty()) {
    key.insert(key.end(), {kEndRun, kEndRun, kEndRun});
    key.insert(key.end(), positional.begin(), positional.end());
  }
  key.push_back(kEndKey);
}

// Accents and positions are gathered in buffers kept between calls: a whole index's keys are
// made one after another.
thread_local ByteString accents;  // one byte a position, kNoAccent where there is none
thread_local ByteString positional;

// A text's key in the General order of Access 2000 to 2007, appended to `key`.
void appendGeneralKey(ByteString& key, std::u32string_view text, KeyForm::SharpS sharpS) {
  // Where both forms give one key, it is exact whichever the index uses.
  if (sharpS == KeyForm::SharpS::Unknown && text.find(kSharpS) != std::u32string_view::npos) {
    ByteString one, two;
    appendGeneralKey(one, text, KeyForm::SharpS::One);
    appendGeneralKey(two, text, KeyForm::SharpS::Two);
    if (one != two) undecidedSharpS(utf8Of(text));
    key.insert(key.end(), one.begin(), one.end());
    return;
  }
  accents.clear();
  positional.clear();
  std::size_t accentEnd = 0;  // accents beyond this are all kNoAccent and left out
  std::size_t position = 0;
  for (const char32_t c : text) {
    const GeneralWeight* w = weightOf(c);
    if (w == nullptr) unsupportedCharacter(utf8Of(text), c);
    if (c != kSharpS && sharpS == KeyForm::SharpS::Two && twoLetters(*w))
      unknownInTwoPositions(utf8Of(text), c);
    // Two positions: the primary weight of each s, no accent.
    if (c == kSharpS && sharpS == KeyForm::SharpS::Two) {
      key.insert(key.end(), {w->primary[0], w->primary[1]});
      accents.insert(accents.end(), {kNoAccent, kNoAccent});
      position += 2;
      continue;
    }
    if (w->positional != 0) appendPositional(positional, position, w->positional);
    if (w->primary[0] == 0) continue;
    key.push_back(w->primary[0]);
    if (w->primary[1] != 0) key.push_back(w->primary[1]);
    accents.push_back(w->accent != 0 ? w->accent : kNoAccent);
    if (w->accent != 0) accentEnd = accents.size();
    ++position;
  }
  endKey(key, accents, accentEnd, positional);
}

const GeneralWeight2010* weight2010Of(char32_t c) {
  const auto it = std::lower_bound(kGeneralWeights2010.begin(), kGeneralWeights2010.end(), c,
                                   [](const GeneralWeight2010& w, char32_t x) { return w.ch < x; });
  return it != kGeneralWeights2010.end() && it->ch == c ? &*it : nullptr;
}

// The same in the order of Access 2010 and later. A character weighed as two letters (Æ, ß)
// takes two positions, as every such character of its file does (Ǆ shows an accent on each).
void appendGeneralKey2010(ByteString& key, std::u32string_view text) {
  accents.clear();
  positional.clear();
  std::size_t accentEnd = 0;
  std::size_t position = 0;
  for (const char32_t c : text) {
    const GeneralWeight2010* w = weight2010Of(c);
    if (w == nullptr) unsupportedCharacter(utf8Of(text), c);
    if (w->positional != 0) appendPositional(positional, position, w->positional);
    const std::size_t letters = w->primary[0] == 0 ? 0 : w->primary[2] == 0 ? 1 : 2;
    if (letters == 0) continue;
    key.insert(key.end(), w->primary.begin(), w->primary.begin() + 2 * static_cast<long>(letters));
    if (letters == 2) accents.push_back(kNoAccent);
    accents.push_back(w->accent != 0 ? w->accent : kNoAccent);
    if (w->accent != 0) accentEnd = accents.size();
    position += letters;
  }
  endKey(key, accents, accentEnd, positional);
}

// A text's key in the General order of the sort-order version given (0: Access 2000 to 2007,
// 1: Access 2010 and later). Trailing blanks weigh nothing.
void appendTextKey(ByteString& key, std::u32string_view text, int version, KeyForm::SharpS sharpS) {
  while (!text.empty() && text.back() == U' ') text.remove_suffix(1);
  if (version == 0)
    appendGeneralKey(key, text, sharpS);
  else
    appendGeneralKey2010(key, text);
}

}  // namespace

ByteString generalTextKey(const std::string& utf8, KeyForm::SharpS sharpS, int version) {
  ByteString key;
  appendTextKey(key, charactersOf(utf8), version, sharpS);
  return key;
}

namespace {

[[noreturn]] void otherSortOrder(const Column& column) {
  refuse(kJetIntegrity, "No se puede calcular la clave de índice de la columna '" + column.name +
                            "': su orden de clasificación (" + std::to_string(column.misc) +
                            ", versión " + std::to_string(column.sortVersion) +
                            ") no es el General de Access (versión 0 hasta Access 2007, 1 "
                            "desde Access 2010), el único que este programa conoce.");
}

// One column's part of a key from its stored bytes (`present` false: null; for a boolean, its
// value).
void appendKey(ByteString& out, const Format& format, const Column& column, bool present,
               const Bytes& data, bool ascending, const KeyForm& form) {
  const std::size_t at = out.size();
  const bool isBoolean = column.kind() == ColumnType::Boolean;
  const bool segmented = column.kind() == ColumnType::Guid || column.kind() == ColumnType::Binary;
  if (!present && !isBoolean) {
    out.push_back(kNullAscending);
  } else {
    out.push_back(kAscending);
    switch (column.kind()) {
      case ColumnType::Boolean:
        out.push_back(present ? 0x00 : 0xFF);
        break;
      case ColumnType::Byte:
        out.push_back(data.u8(0));
        break;
      case ColumnType::Integer:
        appendInteger(out, data, 2);
        break;
      case ColumnType::Long:
        appendInteger(out, data, 4);
        break;
      case ColumnType::Money:
        appendInteger(out, data, 8);
        break;
      case ColumnType::Single:
        appendFloat(out, data, 4);
        break;
      case ColumnType::Double:
      case ColumnType::DateTime:
        appendFloat(out, data, 8);
        break;
      case ColumnType::Text: {
        if (column.misc != kGeneralOrder || column.sortVersion > 1) otherSortOrder(column);
        thread_local std::u32string text;
        if (format.unicode)
          decodeUnicode(data.data(), data.size(), text);
        else
          text = charactersOf(decodeCodePage(data.data(), data.size()));
        appendTextKey(out, text, column.sortVersion, form.sharpS);
        break;
      }
      case ColumnType::Guid: {
        data.require(0, kGuidBytes);
        const auto text = guidText(data.data());
        appendSegments(out, form.guidAsText ? text.data() : data.data(), kGuidBytes);
        break;
      }
      case ColumnType::Binary:
        appendSegments(out, data.data(), data.size());
        break;
      default:
        unsupportedType(column);
    }
  }
  if (!ascending) {
    for (std::size_t i = at; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    // The 09 after each full segment stays as it is (binIdxTestV2010.accdb, made by Access).
    if (segmented && present)
      for (std::size_t i = at + kSegment + 1; i + 1 < out.size(); i += kSegment + 1)
        out[i] = kMoreSegments;
    // An inverted text ends in 0xFF, so a second end byte keeps a shorter text after a longer one.
    if (column.kind() == ColumnType::Text && present) out.push_back(kEndKey);
  }
}

// Where each key column of the index is in TableDef::columns.
std::vector<std::size_t> keyColumns(const TableDef& table, const RealIndex& index) {
  std::vector<std::size_t> out;
  for (const IndexColumn& ic : index.columns) {
    const auto col = std::find_if(table.columns.begin(), table.columns.end(),
                                  [&](const Column& c) { return c.number == ic.number; });
    if (col == table.columns.end())
      fail("El índice usa la columna " + std::to_string(ic.number) + ", que no existe.");
    out.push_back(static_cast<std::size_t>(col - table.columns.begin()));
  }
  return out;
}

// Which parts of the form a row's key depends on: a GUID that is there, a text with a ß (its
// byte 0xDF appears in both ways texts are stored).
struct FormParts {
  bool guid = false;
  bool sharpS = false;
};

FormParts partsOf(const Format& format, const TableDef& table, const RealIndex& index,
                  const Bytes& stored) {
  FormParts out;
  const StoredRow row(format, table, stored);
  for (const std::size_t i : keyColumns(table, index)) {
    const ColumnType kind = table.columns[i].kind();
    if ((kind != ColumnType::Guid && kind != ColumnType::Text) || !row.present(i)) continue;
    const Bytes data = row.data(i);
    if (kind == ColumnType::Guid)
      out.guid = true;
    else if (std::find(data.data(), data.data() + data.size(), 0xDF) != data.data() + data.size())
      out.sharpS = true;
  }
  return out;
}

}  // namespace

KeyForm keyFormOf(Pager& pager, const TableDef& table, const RealIndex& index,
                  const std::vector<IndexEntry>* entries) {
  using SharpS = KeyForm::SharpS;
  KeyForm form;
  const auto has = [&](ColumnType kind) {
    const std::vector<std::size_t> at = keyColumns(table, index);
    return std::any_of(at.begin(), at.end(),
                       [&](std::size_t i) { return table.columns[i].kind() == kind; });
  };
  // Parts the index has no column for are settled from the start.
  bool guidSettled = !has(ColumnType::Guid);
  const bool text = has(ColumnType::Text);
  const auto settled = [&] { return guidSettled && (!text || form.sharpS != SharpS::Unknown); };
  if (settled()) return form;
  const Format& f = pager.format();

  // The entry of each row, by its pointer (the first, should there be several).
  std::vector<IndexEntry> read;
  std::unordered_map<std::uint32_t, const ByteString*> keyOf;
  bool indexed = false;
  const auto entryOf = [&](std::uint32_t pointer) -> const ByteString* {
    if (!indexed) {
      if (!entries) entries = &(read = readIndexTree(pager, index.firstPage, table.page).entries);
      keyOf.reserve(entries->size());
      for (const IndexEntry& e : *entries) keyOf.emplace(e.pointer, &e.key);
      indexed = true;
    }
    const auto it = keyOf.find(pointer);
    return it == keyOf.end() ? nullptr : it->second;
  };

  // Settles what the row's entry shows.
  const auto learn = [&](std::uint32_t pointer, const Bytes& stored) {
    const FormParts parts = partsOf(f, table, index, stored);
    const bool guidOpen = parts.guid && !guidSettled;
    const bool sharpOpen = parts.sharpS && form.sharpS == SharpS::Unknown;
    if (!guidOpen && !sharpOpen) return;
    const ByteString* key = entryOf(pointer);
    if (!key) return;
    // The ways the open parts can be that give the entry's key; a part is settled when they
    // all agree on it.
    std::vector<KeyForm> matching;
    for (const bool guid : {true, false})
      for (const SharpS sharp : {SharpS::One, SharpS::Two}) {
        if ((!guidOpen && guid != form.guidAsText) || (!sharpOpen && sharp != SharpS::One))
          continue;
        const KeyForm k{guid, sharpOpen ? sharp : form.sharpS};
        try {
          if (rowIndexKey(f, table, index, stored, k) == *key) matching.push_back(k);
        } catch (const Failure&) {
          // A form that cannot key the row is not the one its entry has.
        }
      }
    if (matching.empty()) return;
    const auto all = [&](auto same) { return std::all_of(matching.begin(), matching.end(), same); };
    if (guidOpen && all([&](const KeyForm& k) { return k.guidAsText == matching[0].guidAsText; })) {
      form.guidAsText = matching[0].guidAsText;
      guidSettled = true;
    }
    if (sharpOpen && all([&](const KeyForm& k) { return k.sharpS == matching[0].sharpS; }))
      form.sharpS = matching[0].sharpS;
  };

  // Page by page, so that each page is read once; a page or row that cannot be read settles
  // nothing.
  std::vector<std::uint32_t> pages;
  try {
    pages = usageMapPages(pager, table.usageMap, table.page);
  } catch (const Failure&) {
    return form;
  }
  for (const std::uint32_t number : pages) {
    try {
      const Page page = tableDataPage(pager, number, table.page);
      const std::uint16_t count = rowCount(page, f);
      for (std::uint16_t r = 0; r < count && !settled(); ++r) {
        try {
          RowSlot slot = rowOf(page, f, r);
          if (slot.deleted) continue;
          if (slot.overflow) slot = rowAt(pager, slot.bytes.u32(0), "fila de datos");
          learn(number << 8 | r, slot.bytes);
        } catch (const Failure&) {
        }
      }
    } catch (const Failure&) {
    }
    if (settled()) break;
  }
  return form;
}

void appendColumnKey(ByteString& out, const Format& format, const Column& column, const Cell& cell,
                     bool ascending, const KeyForm& form) {
  appendKey(out, format, column, cell.present,
            Bytes(cell.bytes.data(), cell.bytes.size(), 0, "fila de datos"), ascending, form);
}

ByteString indexKey(const Format& format, const TableDef& table, const RealIndex& index,
                    const Cells& cells, const KeyForm& form) {
  ByteString key;
  const std::vector<std::size_t> at = keyColumns(table, index);
  static const Cell kAbsent;
  for (std::size_t k = 0; k < at.size(); ++k)
    appendColumnKey(key, format, table.columns[at[k]],
                    at[k] < cells.size() ? cells[at[k]] : kAbsent, index.columns[k].ascending,
                    form);
  return key;
}

namespace {

// A stored row's key, the places of the index's columns in the table given.
std::optional<ByteString> rowKey(const Format& format, const TableDef& table,
                                 const RealIndex& index, const std::vector<std::size_t>& at,
                                 const Bytes& stored, const KeyForm& form) {
  const StoredRow row(format, table, stored);
  bool anyValue = false;
  // Made where the room is kept from key to key, then copied once at its size.
  thread_local ByteString key;
  key.clear();
  for (std::size_t k = 0; k < at.size(); ++k) {
    const Column& c = table.columns[at[k]];
    const bool present = row.present(at[k]);
    anyValue = anyValue || present || c.kind() == ColumnType::Boolean;
    const bool data = present && c.kind() != ColumnType::Boolean;
    appendKey(key, format, c, present, data ? row.data(at[k]) : Bytes(), index.columns[k].ascending,
              form);
  }
  if ((index.flags & idxflag::kIgnoreNulls) && !anyValue) return std::nullopt;
  return ByteString(key.begin(), key.end());
}

}  // namespace

std::optional<ByteString> rowIndexKey(const Format& format, const TableDef& table,
                                      const RealIndex& index, const Bytes& stored,
                                      const KeyForm& form) {
  return rowKey(format, table, index, keyColumns(table, index), stored, form);
}

std::vector<IndexEntry> indexEntries(PageSpace& space, const TableDef& table,
                                     const RealIndex& index, const KeyForm& form) {
  std::vector<IndexEntry> out;
  // As many as the definition counts, which Access does not always keep: a million at most, so
  // that a wrong count costs time alone.
  out.reserve(std::min<std::size_t>(table.rowCount, 1u << 20));
  TableRows rows(space, table);
  const std::vector<std::size_t> at = keyColumns(table, index);
  for (const std::uint32_t page : rows.pages())
    rows.visitOn(page, [&](std::uint32_t pointer, const Bytes& row) {
      if (auto key = rowKey(space.format(), table, index, at, row, form))
        out.push_back(IndexEntry{std::move(*key), pointer});
    });
  sortIndexEntries(out);
  return out;
}

bool keyable(const TableDef& table, const RealIndex& index) {
  for (const IndexColumn& ic : index.columns)
    for (const Column& c : table.columns)
      if (c.number == ic.number && !keyedType(c.kind())) return false;
  return true;
}

}  // namespace brenik::jet
