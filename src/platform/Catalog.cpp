#include "platform/Catalog.h"

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Session.h"

namespace brenik::platform {

namespace {

template <class T>
void cloneInto(const Collection<T>& from, Collection<T>& to) {
  for (const auto& item : from) to.add(std::make_shared<T>(*item));
}

}  // namespace

long definedSizeFor(int type, long declared) {
  switch (type) {
    case adType::Boolean: case adType::TinyInt: return 1;
    case adType::SmallInt: return 2;
    case adType::Integer: case adType::Single: return 4;
    case adType::Double: case adType::Currency: case adType::Date: case adType::DBTimeStamp:
      return 8;
    case adType::Guid: return 16;
    case adType::Numeric: return 19;
    case adType::LongVarWChar: case adType::LongVarChar: case adType::LongVarBinary: return 0;
    default: return declared;
  }
}

int attributesFor(int type, bool isNullable) {
  const bool variable = type == adType::VarWChar || type == adType::VarChar ||
                        type == adType::VarBinary || type == adType::LongVarWChar ||
                        type == adType::LongVarChar || type == adType::LongVarBinary;
  return (variable ? 0 : adColFixed) | (isNullable ? adColNullable : 0);
}

std::shared_ptr<Session> Attachment::live() const {
  auto s = session.lock();
  if (!s || !s->isOpen()) throw objectClosed();
  return s;
}

namespace {

// The names of the column's property slots, in slot order.
const std::string* const kSlotNames[] = {&prop::Default, &prop::Nullable, &prop::AutoIncrement,
                                         &prop::AllowZeroLength};

}  // namespace

int Column::slotOf(std::string_view name) {
  // The four names have four lengths.
  for (int i = 0; i < kSlots; ++i)
    if (kSlotNames[i]->size() == name.size()) return equalsIgnoreCase(*kSlotNames[i], name) ? i : -1;
  return -1;
}

const std::string& Column::RelatedColumn() const {
  static const std::string none;
  return others_.extras ? others_.extras->related : none;
}

void Column::SetRelatedColumn(std::string name) {
  others_.make().related = std::move(name);
  others_.tidy();
}

const Value* Column::listed(const std::string& name) const {
  if (others_.extras)
    for (const auto& [n, v] : others_.extras->list)
      if (equalsIgnoreCase(n, name)) return &v;
  return nullptr;
}

void Column::list(const std::string& name, Value value) {
  List& all = others_.make().list;
  for (auto& [n, v] : all) {
    if (equalsIgnoreCase(n, name)) {
      v = std::move(value);
      return;
    }
  }
  all.emplace_back(name, std::move(value));
}

void Column::unlist(const std::string& name) {
  if (!others_.extras) return;
  std::erase_if(others_.extras->list, [&](const auto& p) { return equalsIgnoreCase(p.first, name); });
  others_.tidy();
}

const Value* Column::find(const std::string& name) const {
  static const Value kFalse(false), kTrue(true), kEmpty;
  if (const int slot = slotOf(name); slot >= 0 && (present_ >> slot) & 1) {
    if (slot == kDefault) {
      const Value* v = listed(name);
      return v ? v : &kEmpty;
    }
    return (flags_ >> slot) & 1 ? &kTrue : &kFalse;
  }
  return listed(name);
}

bool Column::HasProperty(const std::string& name) const { return find(name) != nullptr; }

const Value& Column::Property(const std::string& name) const {
  if (const Value* v = find(name)) return *v;
  throw itemNotFound();
}

void Column::SetProperty(const std::string& name, const Value& value) {
  if (!HasProperty(name)) throw itemNotFound();
  if (attachment_) attachment_->live()->setColumnProperty(attachment_->table, Name, name, value);
  storeProperty(name, value);
}

void Column::SetParentCatalog(const Catalog& catalog) {
  for (auto& [n, v] : catalog.session()->columnProperties())
    if (!HasProperty(n)) storeProperty(n, v);
}

void Column::storeProperty(const std::string& name, Value value) {
  const int slot = slotOf(name);
  if (slot < 0) {
    list(name, std::move(value));
    return;
  }
  const auto bit = static_cast<std::uint8_t>(1u << slot);
  if (slot == kDefault) {
    present_ |= bit;
    if (value.isEmpty())
      unlist(name);
    else
      list(name, std::move(value));
  } else if (value.kind() == Value::Kind::Boolean) {
    unlist(name);
    present_ |= bit;
    flags_ = static_cast<std::uint8_t>(value.boolean() ? flags_ | bit : flags_ & ~bit);
  } else {
    present_ = static_cast<std::uint8_t>(present_ & ~bit);
    list(name, std::move(value));
  }
}

void Column::storeStandardProperties(bool autoIncrement, Value defaultValue, bool nullable,
                                     bool allowZeroLength) {
  const auto bit = [](Slot s, bool on = true) { return static_cast<std::uint8_t>(on ? 1u << s : 0u); };
  present_ = bit(kDefault) | bit(kNullable) | bit(kAutoIncrement) | bit(kAllowZeroLength);
  flags_ = bit(kNullable, nullable) | bit(kAutoIncrement, autoIncrement) |
           bit(kAllowZeroLength, allowZeroLength);
  if (!defaultValue.isEmpty()) list(prop::Default, std::move(defaultValue));
}

void Column::storeProperties(std::vector<std::pair<std::string, Value>> properties) {
  present_ = flags_ = 0;
  if (others_.extras) others_.extras->list.clear();
  others_.tidy();
  for (auto& [n, v] : properties) storeProperty(n, std::move(v));
}

void Column::removeProperty(const std::string& name) {
  if (const int slot = slotOf(name); slot >= 0)
    present_ = static_cast<std::uint8_t>(present_ & ~(1u << slot));
  unlist(name);
}

std::vector<std::pair<std::string, Value>> Column::properties() const {
  std::vector<std::pair<std::string, Value>> out;
  for (int i = 0; i < kSlots; ++i)
    if ((present_ >> i) & 1) out.emplace_back(*kSlotNames[i], *find(*kSlotNames[i]));
  if (others_.extras)
    for (const auto& p : others_.extras->list)
      if (!equalsIgnoreCase(p.first, prop::Default)) out.push_back(p);
  return out;
}

Column& Index::AppendColumn(const std::string& name) {
  auto c = std::make_shared<Column>();
  c->Name = name;
  columns_.add(c);
  return *c;
}

std::shared_ptr<Index> Index::clone() const {
  auto copy = std::make_shared<Index>();
  copy->Name = Name;
  copy->PrimaryKey = PrimaryKey;
  copy->Unique = Unique;
  copy->IndexNulls = IndexNulls;
  copy->Filter = Filter;
  cloneInto(columns_, copy->columns_);
  return copy;
}

Column& Key::AppendColumn(const std::string& name) {
  auto c = std::make_shared<Column>();
  c->Name = name;
  columns_.add(c);
  return *c;
}

std::shared_ptr<Key> Key::clone() const {
  auto copy = std::make_shared<Key>();
  copy->Name = Name;
  copy->Type = Type;
  copy->RelatedTable = RelatedTable;
  copy->UpdateRule = UpdateRule;
  copy->DeleteRule = DeleteRule;
  copy->OneToOne = OneToOne;
  cloneInto(columns_, copy->columns_);
  return copy;
}

void Table::AppendColumn(std::shared_ptr<Column> column) {
  if (attachment_) {
    attachment_->live()->addColumn(Name, *column);
    column->attachment() = attachment_;
  }
  columns_.add(std::move(column));
}

void Table::AppendIndex(std::shared_ptr<Index> index) {
  if (attachment_) attachment_->live()->createIndex(Name, *index);
  indexes_.add(std::move(index));
}

void Table::AppendKey(std::shared_ptr<Key> key) {
  if (attachment_) attachment_->live()->createKey(Name, *key);
  keys_.add(std::move(key));
}

void Table::DeleteKey(const std::string& name) {
  if (attachment_)
    attachment_->live()->dropKey(Name, name);
  else if (!keys_.Find(name))
    throw itemNotFound();
  keys_.remove(name);
}

void Table::RefreshColumns() {
  if (!attachment_) return;
  // The session's own table may be this one: read it before clearing.
  const auto now = attachment_->live()->tables().Item(Name).Columns().list();
  columns_.clear();
  for (const auto& c : now) columns_.add(std::make_shared<Column>(*c));
}

void Table::RefreshIndexes() {
  if (!attachment_) return;
  const auto now = attachment_->live()->tables().Item(Name).Indexes().list();
  indexes_.clear();
  for (const auto& i : now) indexes_.add(i->clone());
}

std::shared_ptr<Table> Table::clone() const {
  auto copy = std::make_shared<Table>();
  copy->Name = Name;
  copy->Type = Type;
  for (const auto& c : columns_) {
    auto col = std::make_shared<Column>(*c);
    col->attachment() = {};
    copy->columns_.add(col);
  }
  for (const auto& i : indexes_) copy->indexes_.add(i->clone());
  for (const auto& k : keys_) copy->keys_.add(k->clone());
  return copy;
}

void Table::attachTo(const std::shared_ptr<Session>& session) {
  attachment_ = std::make_shared<const Attachment>(Attachment{session, Name});
  for (const auto& c : columns_) c->attachment() = attachment_;
}

void Catalog::SetActiveConnection(const Connection& connection) {
  session_ = connection.session();
}

const Collection<Table>& Catalog::Tables() const {
  // Every name lookup of a run comes here: no copy of the session pointer.
  if (!session_ || !session_->isOpen()) throw objectClosed();
  return session_->tables();
}

void Catalog::AppendTable(const std::shared_ptr<Table>& table) {
  auto s = session();
  s->createTable(*table);
  table->attachTo(s);
}

std::shared_ptr<Session> Catalog::session() const {
  if (!session_ || !session_->isOpen()) throw objectClosed();
  return session_;
}

}  // namespace brenik::platform
