#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Collection.h"
#include "util/Value.h"

namespace brenik::platform {

class Session;
class Connection;

// ADO data type numbers.
namespace adType {
constexpr int SmallInt = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
              Boolean = 11, TinyInt = 17, Guid = 72, Binary = 128, WChar = 130, Numeric = 131,
              DBTimeStamp = 135, Char = 129, VarChar = 200, LongVarChar = 201, VarWChar = 202,
              LongVarWChar = 203, VarBinary = 204, LongVarBinary = 205;
}
constexpr int adColFixed = 1, adColNullable = 2;
constexpr int adKeyPrimary = 1, adKeyForeign = 2, adKeyUnique = 3;
constexpr int adRINone = 0, adRICascade = 1, adRISetNull = 2, adRISetDefault = 3;
constexpr long adIndexNullsAllow = 0, adIndexNullsDisallow = 1, adIndexNullsIgnore = 2;

// The size a column reports, the same in every backend: characters for text, bytes for binary,
// storage bytes for fixed types, 0 for memo and long binary, 19 for a numeric (the size of an
// OLE DB numeric value, whatever a file stores: 17 bytes in Jet 4, fewer in an .accdb, by its
// precision). `declared` is the text or binary length.
long definedSizeFor(int type, long declared);
// Column attributes: fixed for fixed-size types, nullable as said.
int attributesFor(int type, bool nullable);

// Column property names.
namespace prop {
inline const std::string Default = "Default";
inline const std::string Nullable = "Nullable";
inline const std::string AutoIncrement = "AutoIncrement";
inline const std::string AllowZeroLength = "Jet OLEDB:Allow Zero Length";
}  // namespace prop

// Where an object of the catalog lives: the database session and the table, by name.
// Changes made on an attached object go to the database at once.
struct Attachment {
  std::weak_ptr<Session> session;
  std::string table;

  // The live session; fails when the connection behind it is gone.
  std::shared_ptr<Session> live() const;
};

class Column {
 public:
  std::string Name;
  int Type = adType::VarWChar;
  int Attributes = 0;
  long DefinedSize = 0;
  std::uint8_t Precision = 0;     // decimal columns; 0 when not known
  std::uint8_t NumericScale = 0;  // decimal columns
  bool Descending = false;        // a column of an index, in descending order
  // Access 2010 and later: the result of an expression, which the provider shows as a column of
  // its result's type.
  bool Calculated = false;

  // A column of a key: the column of the related table it refers to; empty elsewhere.
  const std::string& RelatedColumn() const;
  void SetRelatedColumn(std::string name);

  bool HasProperty(const std::string& name) const;
  // Fails with "item not found" when the column has no such property.
  const Value& Property(const std::string& name) const;
  // On a column of a table in the database the change is made in the database at once.
  void SetProperty(const std::string& name, const Value& value);
  // Gives a new column the provider properties of the catalog's database.
  void SetParentCatalog(const class Catalog& catalog);

  // For backends: the properties as they are stored, without going to the database.
  void storeProperty(const std::string& name, Value value);
  // The same for the four properties every backend gives, on a column that has none yet: the
  // catalog stores them for every column it reads, so without a lookup of each name.
  void storeStandardProperties(bool autoIncrement, Value defaultValue, bool nullable,
                               bool allowZeroLength);
  void storeProperties(std::vector<std::pair<std::string, Value>> properties);
  void removeProperty(const std::string& name);
  std::vector<std::pair<std::string, Value>> properties() const;
  // Shared by every column of a table; empty on a new column.
  std::shared_ptr<const Attachment>& attachment() { return attachment_; }

 private:
  // A catalog holds tens of thousands of columns, so the four properties every backend gives
  // take no room of their own: the three flags are bits while they hold booleans, and an empty
  // default is a bit. A default with a value, a flag set to another kind of value, any other
  // property and the related column of a key go to the extras, which cost a pointer while there
  // are none.
  enum Slot : std::uint8_t { kDefault, kNullable, kAutoIncrement, kAllowZeroLength, kSlots };
  using List = std::vector<std::pair<std::string, Value>>;
  struct Extras {
    std::string related;
    List list;
  };
  struct Others {
    std::unique_ptr<Extras> extras;
    Others() = default;
    Others(const Others& o) : extras(o.extras ? std::make_unique<Extras>(*o.extras) : nullptr) {}
    Others& operator=(const Others& o) {
      if (this != &o) extras = o.extras ? std::make_unique<Extras>(*o.extras) : nullptr;
      return *this;
    }
    Others(Others&&) noexcept = default;
    Others& operator=(Others&&) noexcept = default;
    Extras& make() {
      if (!extras) extras = std::make_unique<Extras>();
      return *extras;
    }
    // None left: the pointer alone again.
    void tidy() {
      if (extras && extras->related.empty() && extras->list.empty()) extras.reset();
    }
  };
  static int slotOf(std::string_view name);
  const Value* find(const std::string& name) const;
  const Value* listed(const std::string& name) const;
  void list(const std::string& name, Value value);
  void unlist(const std::string& name);

  std::uint8_t present_ = 0;  // a bit per slot
  std::uint8_t flags_ = 0;    // a bit per flag slot: its boolean value
  Others others_;
  std::shared_ptr<const Attachment> attachment_;
};

class Index {
 public:
  Index() = default;
  // Its lists in `memory` (a loaded catalog's).
  explicit Index(std::pmr::memory_resource* memory) : columns_(memory) {}

  std::string Name;
  bool PrimaryKey = false;
  bool Unique = false;
  long IndexNulls = adIndexNullsAllow;
  std::string Filter;  // the rows a filtered index holds (SQL Server), as the server writes it

  const Collection<Column>& Columns() const { return columns_; }
  // Appends a field by name, with the catalog's defaults for a new column.
  Column& AppendColumn(const std::string& name);
  Collection<Column>& columns() { return columns_; }  // for backends

  std::shared_ptr<Index> clone() const;

 private:
  Collection<Column> columns_;
};

class Key {
 public:
  Key() = default;
  explicit Key(std::pmr::memory_resource* memory) : columns_(memory) {}

  std::string Name;
  int Type = adKeyPrimary;
  std::string RelatedTable;
  int UpdateRule = adRINone;
  int DeleteRule = adRINone;
  // A relation's: whether the index it keeps on the referencing table is unique (one to one),
  // where the backend tells; a repair makes it so, as the model's may share another index or not.
  std::optional<bool> OneToOne;

  const Collection<Column>& Columns() const { return columns_; }
  Column& AppendColumn(const std::string& name);
  Collection<Column>& columns() { return columns_; }  // for backends

  std::shared_ptr<Key> clone() const;

 private:
  Collection<Column> columns_;
};

class Table {
 public:
  Table() = default;
  explicit Table(std::pmr::memory_resource* memory)
      : columns_(memory), indexes_(memory), keys_(memory) {}

  std::string Name;
  std::string Type = "TABLE";

  const Collection<Column>& Columns() const { return columns_; }
  const Collection<Index>& Indexes() const { return indexes_; }
  const Collection<Key>& Keys() const { return keys_; }

  // On a table of the database these change the database at once; on a new table they
  // only fill it for Catalog::AppendTable.
  void AppendColumn(std::shared_ptr<Column> column);
  void AppendIndex(std::shared_ptr<Index> index);
  void AppendKey(std::shared_ptr<Key> key);
  void DeleteKey(const std::string& name);
  // Read the collection again from the database.
  void RefreshColumns();
  void RefreshIndexes();

  // For backends.
  Collection<Column>& columns() { return columns_; }
  Collection<Index>& indexes() { return indexes_; }
  Collection<Key>& keys() { return keys_; }
  // A deep copy, detached.
  std::shared_ptr<Table> clone() const;
  // Marks this table and its columns as living in the session's database.
  void attachTo(const std::shared_ptr<Session>& session);

 private:
  Collection<Column> columns_;
  Collection<Index> indexes_;
  Collection<Key> keys_;
  std::shared_ptr<const Attachment> attachment_;  // empty on a new table
};

// The schema of the database behind a connection. Binding is cheap: the session keeps its
// schema current as changes are made through it, so a lookup never re-reads the database.
class Catalog {
 public:
  void SetActiveConnection(const Connection& connection);
  const Collection<Table>& Tables() const;
  // Creates the table, with its columns, in the database; the table is attached afterwards.
  void AppendTable(const std::shared_ptr<Table>& table);

  std::shared_ptr<Session> session() const;

 private:
  std::shared_ptr<Session> session_;
};

}  // namespace brenik::platform
