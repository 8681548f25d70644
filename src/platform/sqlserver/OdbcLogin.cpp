#include "platform/sqlserver/OdbcLogin.h"

#include <iconv.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "util/Failure.h"

namespace brenik::sqlserver {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide text is UTF-16");

// What the login thread and the waiting caller share.
struct Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  SQLRETURN rc = SQL_ERROR;
};

}  // namespace

Handles::Handles() {
  SQLHANDLE d = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, static_cast<SQLHANDLE>(env.handle()), &d)))
    throw diagnosticFailure(SQL_HANDLE_ENV, env.handle(), {});
  dbc = d;
}

Handles::~Handles() { SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHANDLE>(dbc)); }

std::u16string wide(const std::string& utf8) {
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::u16string out(utf8.size(), u'\0');  // never more units than bytes
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = reinterpret_cast<char*>(out.data());
  std::size_t toLeft = out.size() * sizeof(char16_t);
  const std::size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1))
    throw Failure(-2147467259L, "El texto de la conexión no es UTF-8 válido.");
  out.resize(out.size() - toLeft / sizeof(char16_t));
  return out;
}

void logIn(const std::shared_ptr<Handles>& handles, const std::string& connectionText,
           int timeoutSeconds, const std::string& secret) {
  auto* dbc = static_cast<SQLHDBC>(handles->dbc);
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
  auto attempt = std::make_shared<Attempt>();
  std::thread login([handles, attempt, text = wide(connectionText)]() mutable {
    const SQLRETURN rc = SQLDriverConnectW(
        static_cast<SQLHDBC>(handles->dbc), nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // The text held the password: wipe the copy.
    std::fill(text.begin(), text.end(), u'\0');
    std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->finished = true;
    attempt->rc = rc;
    if (attempt->abandoned && SQL_SUCCEEDED(rc)) SQLDisconnect(static_cast<SQLHDBC>(handles->dbc));
    attempt->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(attempt->mutex);
  // The driver keeps the time-out itself; the extra second is for one that does not.
  if (!attempt->done.wait_for(lock, std::chrono::seconds(timeoutSeconds + 1),
                              [&] { return attempt->finished; })) {
    attempt->abandoned = true;
    lock.unlock();
    login.detach();
    throw Failure(-2147467259L, "Se agotó el tiempo de espera: el servidor no respondió en " +
                                    std::to_string(timeoutSeconds) + " segundos.");
  }
  lock.unlock();
  login.join();
  if (!SQL_SUCCEEDED(attempt->rc)) throw diagnosticFailure(SQL_HANDLE_DBC, dbc, secret);
}

}  // namespace brenik::sqlserver
