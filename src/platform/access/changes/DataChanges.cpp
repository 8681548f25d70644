/*
 * Carries out an INSERT of one row inside Database::change. First it collects the enforced
 * relations in which the table is the referring side. Then it refuses what the rules forbid, fills
 * the fields left out, encodes the cells and inserts them. It checks the referenced rows
 * afterwards and finally advances the table's AutoNumber counter if it moved.
 */
#include "platform/access/changes/DataChanges.h"

#include "platform/access/changes/RelatedRows.h"
#include "platform/access/changes/RowChanges.h"
#include "platform/access/changes/RowRules.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "util/Text.h"

namespace brenik::jet {

void insertValues(Database& db, const std::string& table, const FieldValues& values) {
  std::vector<Link> outgoing;
  for (Link& l : enforcedLinks(db))
    if (sameName(l.table, table)) outgoing.push_back(std::move(l));
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const TableDef& def = target.def;
    const Properties& props = target.object->properties;
    const Format& f = t.format();
    refuseValidationRules(target, "no se agrega la fila");
    refuseHiddenValues(def, target.object->name, "no se agrega la fila");
    refuseCalculatedInputs(target, {}, "no se agrega la fila");
    Row row(def.columns.size(), Value::null());
    std::vector<bool> given(def.columns.size(), false);
    for (auto& [at, v] : placedValues(target, values)) {
      given[at] = true;
      row[at] = std::move(v);
    }
    // The counter lives in the definition page header and is written back only when it changed.
    std::uint32_t counter = le32(target.image.header.data() + f.tdefAutoNumber);
    const std::uint32_t counterBefore = counter;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      const Column& c = def.columns[i];
      if (!given[i]) {
        const Value fallback = props.value(c.name, "DefaultValue");
        if (c.autoNumber()) {
          // Each AutoNumber field that is left out takes the next counter value: with a counter of
          // 7 the row gets 8.
          row[i] = Value(static_cast<long long>(++counter));
        } else if (!fallback.isEmpty() && !fallback.isNull() && !fallback.text().empty()) {
          const auto v = literal(fallback.text());
          if (!v)
            refuse(kJetCommand, "El valor predeterminado de '" + c.name + "' (" + fallback.text() +
                                    ") no es un valor literal: este programa no lo calcula.");
          row[i] = *v;
        }
      }
      row[i] = storedValue(target, c, row[i]);
      // A given AutoNumber above the counter raises it: inserting 20 while the counter is 8 makes
      // the next generated value 21.
      if (c.autoNumber() && given[i] && !row[i].isNull() && row[i].number() > counter)
        counter = static_cast<std::uint32_t>(row[i].number());
    }
    // Checked after defaults and AutoNumbers are filled in, so a generated value counts as
    // present.
    refuseNullKeys(def, row);
    Cells cells(def.columns.size());
    for (std::size_t i = 0; i < def.columns.size(); ++i)
      cells[i] = cellFor(t, target, def.columns[i], row[i]);
    insertRow(t, def, cells);
    // Checked with the row in place, which a relation of the table with itself may need.
    for (const Link& l : outgoing) requireReferenced(db, t, l, def, {row});
    // Written through t.change on the definition page, not through the image that openTable read.
    if (counter != counterBefore) put32(t.change(def.page) + f.tdefAutoNumber, counter);
  });
}

}  // namespace brenik::jet
