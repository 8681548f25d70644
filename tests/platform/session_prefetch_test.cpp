// A session that reads its catalog ahead on another thread: read once, by whoever comes
// first, the same failure whichever thread met it, and never after the session is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "platform/Errors.h"
#include "platform/Session.h"

namespace brenik::platform {
namespace {

using namespace std::chrono_literals;

// What the test sees of the readings; it outlives the session.
struct Readings {
  std::atomic<int> count{0};
  std::atomic<bool> released{true};  // false: a reading waits until it is set
  std::thread::id reader;
  std::optional<Failure> failure;

  void waitForTheFirst() { count.wait(0); }
  void release() {
    released = true;
    released.notify_all();
  }
};

class Prefetching : public Session {
 public:
  explicit Prefetching(Readings& r) : r_(r) { prefetchTables(); }
  ~Prefetching() override { waitForPrefetch(); }

  std::vector<std::pair<std::string, Value>> columnProperties() const override { return {}; }

 protected:
  std::vector<std::shared_ptr<Table>> loadTables() override {
    r_.reader = std::this_thread::get_id();
    ++r_.count;
    r_.count.notify_all();
    r_.released.wait(false);
    if (r_.failure) throw *r_.failure;
    auto t = std::make_shared<Table>();
    t->Name = "Clientes";
    return {t};
  }
  std::shared_ptr<Table> loadTable(const std::string&) override { return nullptr; }
  SchemaChange doExecute(const std::string&) override { return {}; }
  std::unique_ptr<Cursor> doOpen(const std::string&, Source, const std::vector<Value>&) override {
    return nullptr;
  }
  void doCreateTable(const Table&) override {}
  void doAddColumn(const std::string&, const Column&) override {}
  void doSetColumnProperty(const std::string&, const std::string&, const std::string&,
                           const Value&) override {}
  void doCreateIndex(const std::string&, const Index&) override {}
  void doCreateKey(const std::string&, const Key&) override {}
  void doDropKey(const std::string&, const std::string&) override {}

 private:
  Readings& r_;
};

std::string failureOf(Session& s) {
  try {
    s.tables();
  } catch (const Failure& f) {
    return std::to_string(f.number()) + " " + f.description();
  }
  return "sin fallo";
}

// The first call usually finds the prefetch not yet begun and reads on its own thread; either
// way the catalog is read once, also counting what the other thread does up to its end.
TEST(SessionPrefetch, TheCatalogIsReadOnceByWhoeverComesFirst) {
  int readHere = 0;
  for (int i = 0; i < 100; ++i) {
    Readings r;
    {
      auto s = std::make_shared<Prefetching>(r);
      EXPECT_EQ(s->tables().Count(), 1);
      EXPECT_EQ(s->tables().Item("Clientes").Name, "Clientes");
      readHere += r.reader == std::this_thread::get_id();
    }
    EXPECT_EQ(r.count, 1);
  }
  EXPECT_GT(readHere, 0) << "the first call never read the catalog itself";
}

TEST(SessionPrefetch, ACallWhileTheOtherThreadReadsWaitsForItsReading) {
  Readings r;
  r.released = false;
  auto s = std::make_shared<Prefetching>(r);
  r.waitForTheFirst();
  auto call = std::async(std::launch::async, [&] { return s->tables().Count(); });
  EXPECT_EQ(call.wait_for(20ms), std::future_status::timeout);
  r.release();
  EXPECT_EQ(call.get(), 1);
  EXPECT_NE(r.reader, std::this_thread::get_id());
  EXPECT_EQ(r.count, 1);
}

// With a waiting hook (a window's), the first call leaves the reading to the other thread and
// runs the hook while it waits.
TEST(SessionPrefetch, AWaitingCallRunsTheWaitingHook) {
  Readings r;
  r.released = false;
  auto s = std::make_shared<Prefetching>(r);
  int turns = 0;
  Session::whileWaiting([&] {
    if (++turns == 3) r.release();
  });
  EXPECT_EQ(s->tables().Count(), 1);
  Session::whileWaiting({});
  EXPECT_GE(turns, 3);
  EXPECT_EQ(r.count, 1);
  EXPECT_NE(r.reader, std::this_thread::get_id());
}

// A catalog that cannot be read fails every use the same way, and is not read again, whichever
// thread met the failure (the first call reading it itself may take a few tries to happen).
TEST(SessionPrefetch, AnUnreadableCatalogFailsOnceTheSameWayFromEitherThread) {
  const Failure damaged(-2147467259, "página 7: página de datos dañada");
  for (const bool prefetchFirst : {true, false}) {
    SCOPED_TRACE(prefetchFirst ? "leído por la precarga" : "leído por la primera llamada");
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
      Readings r;
      r.failure = damaged;
      r.released = !prefetchFirst;
      auto s = std::make_shared<Prefetching>(r);
      if (prefetchFirst) {
        r.waitForTheFirst();
        r.release();
      }
      EXPECT_EQ(failureOf(*s), "-2147467259 página 7: página de datos dañada");
      EXPECT_EQ(failureOf(*s), "-2147467259 página 7: página de datos dañada");
      seen = prefetchFirst == (r.reader != std::this_thread::get_id());
      s.reset();
      EXPECT_EQ(r.count, 1);
    }
    EXPECT_TRUE(seen);
  }
}

// Closing or dropping the session waits for a reading under way; the database is not read
// after that, and a closed session says so.
TEST(SessionPrefetch, EndingTheSessionWhileTheOtherThreadReadsWaitsForIt) {
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "close()" : "destructor");
    Readings r;
    r.released = false;
    auto s = std::make_shared<Prefetching>(r);
    r.waitForTheFirst();
    auto ending = std::async(std::launch::async, [&] {
      if (close)
        s->close();
      else
        s.reset();
    });
    EXPECT_EQ(ending.wait_for(20ms), std::future_status::timeout);
    r.release();
    ending.get();
    if (close) {
      try {
        s->tables();
        ADD_FAILURE() << "a closed session gave its tables";
      } catch (const Failure& f) {
        EXPECT_EQ(f.number(), objectClosed().number());
      }
    }
    EXPECT_EQ(r.count, 1);
  }
}

}  // namespace
}  // namespace brenik::platform
