#include "platform/access/file/Database.h"

#include <algorithm>
#include <optional>

#include "platform/access/check/Checker.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/pages/Pager.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

std::string textOf(const Value& v) {
  return v.kind() == Value::Kind::Text ? v.text() : std::string();
}
std::int64_t intOf(const Value& v) {
  return v.kind() == Value::Kind::Integer ? static_cast<std::int64_t>(v.number()) : 0;
}

Value field(const Row& r, int column) {
  return column >= 0 ? r[static_cast<std::size_t>(column)] : Value();
}

}  // namespace

struct Database::Impl {
  std::string name;
  Header header;
  std::optional<Pager> pager;
  std::optional<std::vector<CatalogObject>> objects;
  // What the check before the first change found; the file is checked once.
  std::optional<CheckReport> check;
  bool damageSaid = false;
  NoticeSink notice;  // a copy of the one the file's source has

  void start(std::unique_ptr<Source> source) {
    std::uint8_t head[kHeaderBytes] = {};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(source->size(), kHeaderBytes));
    source->read(0, head, n);
    header = decodeHeader(head, n, name);
    // Its pages are RC4-encoded with the file's own key: read as they are, they would be taken
    // for damage or, worse, for data.
    if (header.databaseKey != 0 && header.accdb())
      fail("'" + name + "' está cifrada con una contraseña (Access 2007 o posterior: Archivo > "
           "Información > Cifrar con contraseña): no se puede leer. Descífrela con Access y "
           "vuelva a intentarlo.");
    if (header.databaseKey != 0)
      fail("'" + name + "' está codificada (Access: Herramientas > Seguridad > Codificar): no se "
           "puede leer. Descodifíquela con Access y vuelva a intentarlo.");
    const Format& f = formatFor(header.version);
    if (source->size() < std::uint64_t{kCatalogPage + 1} * f.pageSize)
      fail("'" + name + "' está truncado: tiene " + std::to_string(source->size()) +
           " bytes, menos que las primeras páginas de una base de datos");
    pager.emplace(std::move(source), f);
  }

  void loadObjects() {
    const TableDef t = readTableDef(*pager, kCatalogPage);
    const int id = t.findColumn("Id"), parent = t.findColumn("ParentId"), nm = t.findColumn("Name"),
              type = t.findColumn("Type"), flags = t.findColumn("Flags"),
              props = t.findColumn("LvProp");
    if (id < 0 || nm < 0 || type < 0)
      damaged(kCatalogPage, "definición de tabla",
              "MSysObjects no tiene las columnas Id, Name y Type");
    std::vector<bool> wanted(t.columns.size(), false);
    for (int c : {id, parent, nm, type, flags})
      if (c >= 0) wanted[static_cast<std::size_t>(c)] = true;
    std::vector<bool> onlyProps(t.columns.size(), false);
    if (props >= 0) onlyProps[static_cast<std::size_t>(props)] = true;
    std::vector<CatalogObject> out;
    // As many as the definition counts, within reason: a damaged count must not allocate.
    out.reserve(std::min<std::size_t>(t.rowCount, 1u << 16));
    scanStoredRows(*pager, t, [&](const Bytes& stored) {
      const Row r = decodeRow(*pager, t, stored, wanted);
      CatalogObject o;
      o.id = static_cast<std::int32_t>(intOf(field(r, id)));
      o.parentId = static_cast<std::int32_t>(intOf(field(r, parent)));
      o.name = textOf(field(r, nm));
      o.type = static_cast<int>(intOf(field(r, type)));
      o.flags = static_cast<std::uint32_t>(intOf(field(r, flags)));
      // Only tables and queries need their properties; forms, modules and the like keep
      // blobs this reader has no use for, and are not read.
      if (props >= 0 && (o.isTable() || o.isLinked() || o.isQuery())) {
        const Value blob = decodeRow(*pager, t, stored, onlyProps)[static_cast<std::size_t>(props)];
        if (blob.kind() == Value::Kind::Binary) {
          const std::string raw = blob.text();
          const Bytes bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(),
                            stored.page(), "lista de propiedades");
          o.properties = decodeProperties(bytes, pager->format().unicode);
        }
      }
      out.push_back(std::move(o));
      return true;
    });
    objects = std::move(out);
  }
};

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Database Database::open(const std::string& path, NoticeSink notice) {
  auto impl = std::make_unique<Impl>();
  impl->name = path;
  impl->notice = notice;
  impl->start(fileSource(path, std::move(notice)));
  return Database(std::move(impl));
}

Database Database::openBuffer(std::vector<std::uint8_t> bytes, const std::string& name) {
  auto impl = std::make_unique<Impl>();
  impl->name = name;
  impl->start(memorySource(std::move(bytes)));
  return Database(std::move(impl));
}

const Header& Database::header() const { return impl_->header; }
const Format& Database::format() const { return impl_->pager->format(); }
std::uint32_t Database::pageCount() const { return impl_->pager->pageCount(); }
std::uint64_t Database::pagesRead() const { return impl_->pager->pagesRead(); }
Pager& Database::pager() { return *impl_->pager; }

std::uint32_t Database::catalogRowCount() {
  return readTableDef(*impl_->pager, kCatalogPage).rowCount;
}

const std::vector<CatalogObject>& Database::objects() {
  if (!impl_->objects) impl_->loadObjects();
  return *impl_->objects;
}

const CatalogObject* Database::findObject(const std::string& name, int kind) {
  for (const CatalogObject& o : objects())
    if (o.type == kind && sameName(o.name, name)) return &o;
  return nullptr;
}

TableDef Database::tableDef(std::uint32_t page) {
  TableDef t = readTableDef(*impl_->pager, page);
  const auto calculated = [](const Column& c) { return c.calculated; };
  if (std::none_of(t.columns.begin(), t.columns.end(), calculated)) return t;
  const auto& all = objects();
  const auto o = std::find_if(all.begin(), all.end(), [&](const CatalogObject& x) {
    return x.isTable() && x.tablePage() == page;
  });
  if (o != all.end()) applyResultTypes(t, *o);
  return t;
}

TableDef Database::tableDef(const std::string& name) {
  const CatalogObject* o = findObject(name);
  if (!o) fail("No se encuentra la tabla '" + name + "' en '" + impl_->name + "'");
  return tableDef(o->tablePage());
}

std::vector<Relationship> Database::relationships() {
  std::vector<Relationship> out;
  const CatalogObject* o = findObject("MSysRelationships");
  if (!o) return out;
  const TableDef t = tableDef(o->tablePage());
  const int ccol = t.findColumn("ccolumn"), grbit = t.findColumn("grbit"),
            icol = t.findColumn("icolumn"), col = t.findColumn("szColumn"),
            obj = t.findColumn("szObject"), refCol = t.findColumn("szReferencedColumn"),
            refObj = t.findColumn("szReferencedObject"), rel = t.findColumn("szRelationship");
  scanRows(*impl_->pager, t, [&](const Row& r) {
    Relationship x;
    x.name = textOf(field(r, rel));
    x.table = textOf(field(r, obj));
    x.column = textOf(field(r, col));
    x.referencedTable = textOf(field(r, refObj));
    x.referencedColumn = textOf(field(r, refCol));
    x.columnIndex = static_cast<std::int32_t>(intOf(field(r, icol)));
    x.columnCount = static_cast<std::int32_t>(intOf(field(r, ccol)));
    x.grbit = static_cast<std::uint32_t>(intOf(field(r, grbit)));
    out.push_back(std::move(x));
    return true;
  });
  return out;
}

void Database::scan(const TableDef& table, const std::function<bool(const Row&)>& visit) {
  scanRows(*impl_->pager, table, visit);
}

void Database::change(const std::string& table, const std::function<void(Transaction&)>& make,
                      bool keep) {
  if (impl_->header.version == Version::Jet3)
    fail("'" + impl_->name +
         "' es una base de datos de Access 97 (Jet 3): se puede comparar, pero no modificar.");
  // Access asks for the password before it opens such a file; a change made without it would
  // pass by the owner's protection.
  if (impl_->header.password)
    fail("'" + impl_->name +
         "' está protegida con contraseña: se puede comparar, pero no modificar. Quítele la "
         "contraseña con Access para repararla.");
  // Whether the file may be changed now (not read-only, not changed since it was opened, no
  // other writer) is known before anything is read for the change.
  if (keep) impl_->pager->beginChanges();
  // The writer trusts what it reads, so damage it builds on spreads: a long value that damage
  // made two rows share is freed for one and lost to the other, a page a damaged pointer names
  // is given to new rows. Damage in what the change reads or writes refuses it.
  if (!impl_->check) impl_->check = checkDatabase(*this);
  const CheckReport& report = *impl_->check;
  if (const auto damage = damageInTheWay(report, table)) {
    impl_->pager->endChanges();
    fail("'" + impl_->name + "' tiene la estructura dañada (" + *damage +
         (report.problems > 1 ? "; " + std::to_string(report.problems) + " problemas en total"
                              : "") +
         "): no se modifica. Compáctelo y repárelo con Access antes; brenik-compara --comprobar "
         "dice qué tiene. El archivo no se ha modificado.");
  }
  if (report.problems > 0 && !impl_->damageSaid && impl_->notice) {
    impl_->notice({"'" + impl_->name + "' tiene la estructura dañada en " + damagedPlaces(report) +
                   "; los cambios que no llegan a lo dañado se hacen. brenik-compara --comprobar "
                   "dice qué tiene."});
    impl_->damageSaid = true;
  }
  // What was read of the catalog may have changed, or been read from pages that are dropped.
  struct Forget {
    Impl& impl;
    ~Forget() { impl.objects.reset(); }
  } forget{*impl_};
  Transaction t(*impl_->pager);
  make(t);
  if (keep) t.commit();
}

void Database::setNotice(NoticeSink notice) {
  impl_->notice = notice;
  impl_->pager->setNotice(std::move(notice));
}

std::vector<Row> Database::rows(const TableDef& table) {
  std::vector<Row> out;
  scan(table, [&](const Row& r) {
    out.push_back(r);
    return true;
  });
  return out;
}

CheckReport checkDatabase(Database& db) {
  return checkStructure(db.pager(), db.header(),
                        [&db]() -> const std::vector<CatalogObject>& { return db.objects(); });
}

}  // namespace brenik::jet
