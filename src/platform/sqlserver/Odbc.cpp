/*
 * Runs SQL over ODBC and turns results into rows of Value. Link owns the connection handles that
 * logIn opens. execute creates an OdbcStatement, a statement handle together with the buffers its
 * bound parameters point at, and runs it directly or, with parameters, prepared. run, query and
 * stream then consume that statement: run discards results, query reads them whole into Rows, and
 * stream reads them lazily through a RowStream. A Link has at most one open RowStream, recorded in
 * active_: the next execute buffers that stream's remaining rows first, and close abandons the
 * stream before disconnecting. Driver failures become a Failure built from the ODBC diagnostics,
 * with the password masked.
 */
#include "platform/sqlserver/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/sqlserver/OdbcLogin.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

SQLHANDLE h(void* p) { return static_cast<SQLHANDLE>(p); }

std::string scrub(std::string text, const std::string& secret) {
  // Drivers do not echo passwords; should one ever do, the message still shows none.
  if (secret.size() < 4) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "****");
  return text;
}

// Days from 1899-12-30 (the OLE date origin) to a civil date.
double oleDate(const SQL_TIMESTAMP_STRUCT& t) {
  // Civil date to day count, with years starting in March so that a leap day falls at the end. For
  // example, 2000-01-01 gives days1970 = 10957, and 10957 + 25569 = 36526.
  const long y = t.month <= 2 ? t.year - 1 : t.year;
  // Rounds the era toward minus infinity for negative years, so that yoe always stays within 0 to
  // 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long m = t.month;
  const long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + t.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days1970 = era * 146097 + doe - 719468;
  // The fraction is in nanoseconds, so 500000000 adds half a second.
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction / 1e9;
  // 25569 is the day count from the OLE origin to 1970-01-01, which puts 1899-12-30 at day 0.
  const double day = static_cast<double>(days1970 + 25569);
  // Before the origin the time still counts forward: -1.25 is 29 Dec 1899, 06:00.
  return day >= 0 ? day + seconds / 86400.0 : day - seconds / 86400.0;
}

// Locale-independent: "12.50" gives 12.5 whatever the locale, and text with no leading number
// leaves d at 0.
double parseDouble(const std::string& s) {
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

}  // namespace

// Reads diagnostic records until SQLGetDiagRec stops succeeding. The message comes from the first
// record, and the number from the first record whose native code is not zero.
Failure diagnosticFailure(short handleType, void* handle, const std::string& secret) {
  std::string first;
  SQLINTEGER number = 0;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6];
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        SQLGetDiagRec(handleType, h(handle), i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (i == 1) first = reinterpret_cast<const char*>(message);
    if (number == 0) number = native;
  }
  if (first.empty()) first = "Error de ODBC sin descripción.";
  // Without a native number the failure is the provider's generic one, as OLE DB reports it.
  return Failure(number != 0 ? number : -2147467259L, scrub(first, secret));
}

// A failed allocation throws from the constructor, so the destructor never runs with an unset
// handle.
Environment::Environment() {
  SQLHANDLE env = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    throw Failure(-2147467259L, "No se pudo iniciar el administrador de controladores ODBC.");
  handle_ = env;
  // ODBC requires the version to be declared before any connection handle is allocated from this
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

Environment::~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, h(handle_)); }

// A statement handle with the buffers of its bound parameters.
class OdbcStatement {
 public:
  // A failure to allocate is reported from the connection's diagnostics and thrown through the
  // link.
  explicit OdbcStatement(const Link& link) : link_(&link) {
    SQLHANDLE st = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h(link.dbc_), &st)))
      link.fail(SQL_HANDLE_DBC, link.dbc_);
    handle_ = st;
  }
  // Moving a vector keeps its element storage, so the addresses already bound as parameters stay
  // valid. The moved-from object gets a null handle and frees nothing.
  OdbcStatement(OdbcStatement&& other) noexcept
      : link_(other.link_),
        handle_(other.handle_),
        texts_(std::move(other.texts_)),
        indicators_(std::move(other.indicators_)),
        numbers_(std::move(other.numbers_)),
        doubles_(std::move(other.doubles_)) {
    other.handle_ = nullptr;
  }
  ~OdbcStatement() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, h(handle_));
  }

  // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass; only an error or an invalid handle throws.
  void check(SQLRETURN rc) const {
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) link_->fail(SQL_HANDLE_STMT, handle_);
  }

  // The driver reads the parameter buffers at SQLExecute, so none of them may move after binding.
  // texts_ is reserved so that push_back never reallocates and moves short strings held inline;
  // the other vectors are sized once, up front.
  void bind(const std::vector<Value>& params) {
    texts_.reserve(params.size());
    indicators_.resize(params.size());
    numbers_.resize(params.size());
    doubles_.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto n = static_cast<SQLUSMALLINT>(i + 1);
      const Value& v = params[i];
      SQLRETURN rc;
      // A null or an empty Value is sent as a NULL varchar.
      if (v.isNull() || v.isEmpty()) {
        indicators_[i] = SQL_NULL_DATA;
        rc = SQLBindParameter(h(handle_), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                              nullptr, 0, &indicators_[i]);
      } else if (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Boolean) {
        // Booleans go as the bigint 1 or 0.
        numbers_[i] = v.kind() == Value::Kind::Boolean ? (v.boolean() ? 1 : 0)
                                                       : static_cast<SQLBIGINT>(v.number());
        indicators_[i] = 0;
        rc = SQLBindParameter(h(handle_), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                              &numbers_[i], 0, &indicators_[i]);
      } else if (v.kind() == Value::Kind::Double || v.kind() == Value::Kind::Currency) {
        doubles_[i] = v.number();
        indicators_[i] = 0;
        rc = SQLBindParameter(h(handle_), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                              &doubles_[i], 0, &indicators_[i]);
      } else {
        // Text as UTF-8 into a Unicode parameter, so that any name compares as written.
        texts_.push_back(v.text());
        std::string& s = texts_.back();
        // The indicator gives the byte length, so no terminator is needed. An empty text still
        // declares a column size of 1, because a size of 0 is not accepted.
        indicators_[i] = static_cast<SQLLEN>(s.size());
        rc = SQLBindParameter(h(handle_), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR,
                              std::max<SQLULEN>(1, s.size()), 0, s.data(),
                              static_cast<SQLLEN>(s.size()), &indicators_[i]);
      }
      check(rc);
    }
  }

  // Steps over every further result of the statement (or batch): the failure of a later
  // statement only shows there.
  void drain() {
    for (;;) {
      const SQLRETURN rc = SQLMoreResults(h(handle_));
      if (rc == SQL_NO_DATA) return;
      check(rc);
    }
  }

  // Reads the names and types of the result's columns.
  void describe() {
    // Also records, for each column, its SQL type and whether it is money, which fetch and cell
    // use afterwards.
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(h(handle_), &count));
    names_.clear();
    types_.assign(static_cast<std::size_t>(count), 0);
    money_.assign(static_cast<std::size_t>(count), false);
    for (SQLSMALLINT c = 1; c <= count; ++c) {
      SQLCHAR name[512];
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      check(SQLDescribeCol(h(handle_), static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength,
                           &type, &size, &digits, &nullable));
      names_.emplace_back(reinterpret_cast<const char*>(name));
      types_[static_cast<std::size_t>(c - 1)] = type;
      // Drivers report MONEY and SMALLMONEY as decimal; only the type name tells them apart, so
      // that those cells become currency.
      if (type == SQL_DECIMAL || type == SQL_NUMERIC) {
        SQLCHAR typeName[64] = {0};
        SQLSMALLINT l = 0;
        SQLColAttribute(h(handle_), static_cast<SQLUSMALLINT>(c), SQL_DESC_TYPE_NAME, typeName,
                        sizeof typeName, &l, nullptr);
        const std::string t = upper(reinterpret_cast<const char*>(typeName));
        money_[static_cast<std::size_t>(c - 1)] = t == "MONEY" || t == "SMALLMONEY";
      }
    }
  }

  // The next row; false at the end of the result.
  bool fetch(std::vector<Value>& row) {
    // SQL_NO_DATA ends the result without clearing row; any other failure throws.
    const SQLRETURN rc = SQLFetch(h(handle_));
    if (rc == SQL_NO_DATA) return false;
    check(rc);
    row.clear();
    row.reserve(types_.size());
    for (std::size_t i = 0; i < types_.size(); ++i)
      row.push_back(cell(static_cast<SQLUSMALLINT>(i + 1), types_[i], money_[i]));
    return true;
  }

  // After the rows, drain steps over the batch's later results, so that a failure in a later
  // statement surfaces from query.
  Rows read() {
    describe();
    Rows out;
    out.names = names_;
    std::vector<Value> row;
    while (fetch(row)) out.rows.push_back(std::move(row));
    drain();
    return out;
  }

  const std::vector<std::string>& names() const { return names_; }
  SQLHANDLE handle() const { return h(handle_); }

 private:
  // Each column is read with SQLGetData, in column order, into the C type that matches its SQL
  // type.
  Value cell(SQLUSMALLINT c, SQLSMALLINT type, bool money) {
    SQLLEN ind = 0;
    switch (type) {
      case SQL_BIT: {
        unsigned char b = 0;
        check(SQLGetData(h(handle_), c, SQL_C_BIT, &b, sizeof b, &ind));
        return ind == SQL_NULL_DATA ? Value::null() : Value(b != 0);
      }
      case SQL_TINYINT:
      case SQL_SMALLINT:
      case SQL_INTEGER:
      case SQL_BIGINT: {
        SQLBIGINT n = 0;
        check(SQLGetData(h(handle_), c, SQL_C_SBIGINT, &n, sizeof n, &ind));
        return ind == SQL_NULL_DATA ? Value::null() : Value(static_cast<long long>(n));
      }
      case SQL_REAL:
      case SQL_FLOAT:
      case SQL_DOUBLE: {
        double d = 0;
        check(SQLGetData(h(handle_), c, SQL_C_DOUBLE, &d, sizeof d, &ind));
        return ind == SQL_NULL_DATA ? Value::null() : Value(d);
      }
      case SQL_DECIMAL:
      case SQL_NUMERIC: {
        const auto text = chunks(c, SQL_C_CHAR);
        if (!text) return Value::null();
        const double d = parseDouble(*text);
        // Money is kept as ten-thousandths, rounded: "12.3456" becomes currency 123456.
        return money ? Value::currency(std::llround(d * 10000)) : Value(d);
      }
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME:
      case SQL_TYPE_TIMESTAMP:
      // Date-only and time-only values also arrive in a timestamp struct, and all of them become
      // OLE day numbers.
      case SQL_DATETIME: {
        SQL_TIMESTAMP_STRUCT t{};
        check(SQLGetData(h(handle_), c, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind));
        return ind == SQL_NULL_DATA ? Value::null() : Value::date(oleDate(t));
      }
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: {
        const auto bytes = chunks(c, SQL_C_BINARY);
        if (!bytes) return Value::null();
        return Value::binary(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
      }
      // Any other type, text included, is read as character data.
      default: {
        const auto text = chunks(c, SQL_C_CHAR);
        return text ? Value(*text) : Value::null();
      }
    }
  }

  // A long value read piece by piece; nullopt for null.
  std::optional<std::string> chunks(SQLUSMALLINT c, SQLSMALLINT ctype) {
    std::string out;
    char buffer[8192];
    // For character data the driver writes a terminating NUL into every piece, so at most 8191
    // bytes of text arrive per call.
    const SQLLEN room = static_cast<SQLLEN>(sizeof buffer) - (ctype == SQL_C_CHAR ? 1 : 0);
    for (;;) {
      SQLLEN ind = 0;
      const SQLRETURN rc = SQLGetData(h(handle_), c, ctype, buffer, sizeof buffer, &ind);
      if (rc == SQL_NO_DATA) break;
      check(rc);
      if (ind == SQL_NULL_DATA) return std::nullopt;
      // SQL_NO_TOTAL, or a total larger than the room, means the piece filled the buffer. For a
      // 20000-byte text the pieces are 8191, 8191 and 3618 bytes.
      const SQLLEN got = (ind == SQL_NO_TOTAL || ind > room) ? room : ind;
      out.append(buffer, static_cast<std::size_t>(got));
      // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means more data remains, so the
      // loop goes on.
      if (rc == SQL_SUCCESS) break;
    }
    return out;
  }

  const Link* link_;
  void* handle_ = nullptr;
  std::vector<std::string> names_;
  std::vector<SQLSMALLINT> types_;
  std::vector<bool> money_;
  std::vector<std::string> texts_;
  std::vector<SQLLEN> indicators_;
  std::vector<SQLBIGINT> numbers_;
  std::vector<double> doubles_;
};

// The handles are shared so that a login still running after a failure can keep its own share
// alive.
Link::Link(const LinkSettings& settings)
    : handles_(std::make_shared<Handles>()), secret_(settings.secret) {
  dbc_ = handles_->dbc;
  try {
    logIn(handles_, settings.connectionText, settings.loginTimeoutSeconds, secret_);
  } catch (...) {
    // A login left running keeps its own share of the handles.
    handles_.reset();
    dbc_ = nullptr;
    throw;
  }
  // connected_ becomes true only after a successful login, so close disconnects only a connection
  // that was opened.
  connected_ = true;
  if (settings.readUncommitted &&
      SQLSetConnectAttr(
          h(dbc_), SQL_ATTR_TXN_ISOLATION,
          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_READ_UNCOMMITTED)),
          0) == SQL_ERROR) {
    // The diagnostics are read before close frees the connection handle they belong to.
    Failure f = diagnosticFailure(SQL_HANDLE_DBC, dbc_, secret_);
    close();
    throw f;
  }
}

Link::~Link() { close(); }

// close can be called more than once: after the first call dbc_ is null and it returns early.
void Link::close() {
  if (active_) {
    // Its statement goes before the connection does.
    active_->abandon();
    active_ = nullptr;
  }
  if (!dbc_) return;
  if (connected_) SQLDisconnect(h(dbc_));
  handles_.reset();
  dbc_ = nullptr;
  connected_ = false;
}

void Link::fail(short handleType, void* handle) const {
  throw diagnosticFailure(handleType, handle, secret_);
}

OdbcStatement Link::execute(const std::string& sql, const std::vector<Value>& params) {
  if (!dbc_)
    throw Failure(3704, "No se permite realizar esta operación si el objeto está cerrado.");
  if (active_) {
    // One result at a time on a connection: the open one is read to its end first.
    RowStream* open = active_;
    // active_ is cleared before buffering, so the link no longer points at the stream even if
    // bufferRest throws.
    active_ = nullptr;
    open->bufferRest();
  }
  OdbcStatement st(*this);
  // A local copy is made because the ODBC calls take a non-const SQLCHAR pointer.
  std::string text = sql;
  auto* p = reinterpret_cast<SQLCHAR*>(text.data());
  const auto n = static_cast<SQLINTEGER>(text.size());
  ++roundTrips_;
  SQLRETURN rc;
  // Without parameters the text is executed once, with no separate prepare step.
  if (params.empty()) {
    rc = SQLExecDirect(st.handle(), p, n);
  } else {
    st.check(SQLPrepare(st.handle(), p, n));
    st.bind(params);
    rc = SQLExecute(st.handle());
  }
  // A statement that changes nothing (no rows affected) answers SQL_NO_DATA: not a failure.
  if (rc != SQL_NO_DATA) st.check(rc);
  return st;
}

void Link::run(const std::string& sql, const std::vector<Value>& params) {
  execute(sql, params).drain();
}

Rows Link::query(const std::string& sql, const std::vector<Value>& params) {
  return execute(sql, params).read();
}

std::unique_ptr<RowStream> Link::stream(const std::string& sql, const std::vector<Value>& params) {
  // The columns are described before the RowStream is built, because its constructor copies their
  // names. The new stream then becomes active_, until it ends or another statement runs on this
  // link.
  auto st = std::make_unique<OdbcStatement>(execute(sql, params));
  st->describe();
  auto out = std::unique_ptr<RowStream>(new RowStream(this, std::move(st)));
  active_ = out.get();
  return out;
}

RowStream::RowStream(Link* link, std::unique_ptr<OdbcStatement> statement)
    : link_(link), statement_(std::move(statement)), names_(statement_->names()) {}

RowStream::~RowStream() {
  if (link_ && link_->active_ == this) link_->active_ = nullptr;
}

// Rows buffered by bufferRest come first, then live fetches. At the end, drain surfaces any later
// failure and finish detaches the stream from the link.
bool RowStream::next(std::vector<Value>& row) {
  if (!buffered_.empty()) {
    row = std::move(buffered_.front());
    buffered_.pop_front();
    return true;
  }
  if (!statement_) return false;
  if (statement_->fetch(row)) return true;
  statement_->drain();
  finish();
  return false;
}

void RowStream::bufferRest() {
  if (!statement_) return;
  std::vector<Value> row;
  while (statement_->fetch(row)) buffered_.push_back(std::move(row));
  statement_->drain();
  finish();
}

// Frees the statement while the connection is still open, and drops the link, so that the
// destructor no longer touches it.
void RowStream::abandon() {
  statement_.reset();
  link_ = nullptr;
}

void RowStream::finish() {
  statement_.reset();
  if (link_ && link_->active_ == this) link_->active_ = nullptr;
}

// A single statement runs in autocommit mode. Several statements run in one transaction, committed
// together or rolled back on the first failure, and autocommit is switched back on either way; an
// empty list commits an empty transaction.
void Link::runAll(const std::vector<std::string>& statements) {
  if (statements.size() == 1) {
    run(statements.front());
    return;
  }
  auto autocommit = [&](SQLULEN on) {
    if (SQLSetConnectAttr(h(dbc_), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on), 0) ==
        SQL_ERROR)
      fail(SQL_HANDLE_DBC, dbc_);
  };
  autocommit(SQL_AUTOCOMMIT_OFF);
  try {
    for (const auto& s : statements) run(s);
    if (SQLEndTran(SQL_HANDLE_DBC, h(dbc_), SQL_COMMIT) == SQL_ERROR) fail(SQL_HANDLE_DBC, dbc_);
  } catch (...) {
    // The rollback's own result is ignored, so the failure that is rethrown is the original one.
    SQLEndTran(SQL_HANDLE_DBC, h(dbc_), SQL_ROLLBACK);
    autocommit(SQL_AUTOCOMMIT_ON);
    throw;
  }
  autocommit(SQL_AUTOCOMMIT_ON);
}

}  // namespace brenik::sqlserver
