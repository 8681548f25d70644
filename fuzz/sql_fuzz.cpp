// libFuzzer target: the console's statements as typed, through every parser of Jet SQL and the
// binding of a WHERE to a table. Every outcome but a brenik::Failure (crash, hang, leak, other
// exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/access/session/JetDdl.h"
#include "platform/access/session/JetDml.h"
#include "platform/access/session/Where.h"
#include "util/Failure.h"

namespace {

// A table of one field of each kind a condition compares.
brenik::jet::TableDef sample() {
  using brenik::jet::ColumnType;
  brenik::jet::TableDef def;
  const std::pair<const char*, ColumnType> fields[] = {
      {"t", ColumnType::Text}, {"n", ColumnType::Long}, {"d", ColumnType::DateTime},
      {"b", ColumnType::Boolean}, {"g", ColumnType::Guid}, {"o", ColumnType::Ole}};
  for (const auto& [name, type] : fields) {
    brenik::jet::Column c;
    c.name = name;
    c.type = static_cast<std::uint8_t>(type);
    def.columns.push_back(c);
  }
  return def;
}

template <class Parse>
void attempt(Parse parse) {
  try {
    parse();
  } catch (const brenik::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  static const brenik::jet::TableDef def = sample();
  using namespace brenik::access;
  attempt([&] { (void)parseFieldStatement(sql); });
  attempt([&] { (void)parseIndexStatement(sql); });
  attempt([&] { (void)parseCreateTable(sql); });
  attempt([&] { (void)parseConstraintStatement(sql); });
  attempt([&] { (void)parseInsert(sql); });
  attempt([&] { (void)parseDropTable(sql); });
  attempt([&] { (void)parseUpdate(sql); });
  attempt([&] { (void)parseDelete(sql); });
  attempt([&] {
    if (const auto s = parseSelect(sql)) {
      const RowFilter keep = bindCondition(s->where, def, s->table);
      const brenik::jet::Row rows[] = {
          {brenik::Value("Año"), brenik::Value(3), brenik::Value::date(36000.5), brenik::Value(true),
           brenik::Value("{6F9619FF-8B86-D011-B42D-00C04FC96410}"), brenik::Value::binary({1, 2})},
          brenik::jet::Row(6, brenik::Value::null())};
      for (const auto& r : rows) (void)keep(r);
    }
  });
  return 0;
}
