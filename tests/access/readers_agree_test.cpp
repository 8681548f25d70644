// The three readers agree on the files Access made, so that a disagreement after a change is the
// writer's doing.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "MdbTools.h"
#include "ReadersAgree.h"

namespace brenik::jet {
namespace {

TEST(ReadersAgree, OnFilesAccessMade) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* name : {"testV2000.mdb", "overflowTestV2000.mdb", "testUnicodeCompV2003.mdb"})
    test::expectReadersAgree(test::fixture(name));
}

// mdb-reader reads every fixture as we do, the Access 2007 and later types too (mdbtools reads
// no Date/Time Extended value).
TEST(ReadersAgree, MdbReaderReadsEveryFileAsWeDo) {
  if (test::allFixtureFiles().empty())
    GTEST_SKIP() << "no están las carpetas de archivos de Access";
  ASSERT_EQ(test::mdbReaderMissing(), "");
  for (const std::string& file : test::allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    test::expectSameAsMdbReader(db, file);
  }
}

}  // namespace
}  // namespace brenik::jet
