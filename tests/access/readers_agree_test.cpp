// The three readers agree on the files Access made, so that a disagreement after a change is the
// writer's doing.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ReadersAgree.h"

namespace brenik::jet {
namespace {

TEST(ReadersAgree, OnFilesAccessMade) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* name : {"testV2000.mdb", "overflowTestV2000.mdb", "testUnicodeCompV2003.mdb"})
    test::expectReadersAgree(test::fixture(name));
}

}  // namespace
}  // namespace brenik::jet
