#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Catalog.h"
#include "util/Arena.h"

namespace brenik::platform {
namespace {

std::shared_ptr<Column> named(const std::string& name) {
  auto c = std::make_shared<Column>();
  c->Name = name;
  return c;
}

// Sizes on both sides of the point where a collection starts keeping a table of positions,
// with names that share a long prefix (as generated schemas have).
TEST(Collection, FindsEveryItemIgnoringCaseAtEverySize) {
  for (const int size : {1, 16, 17, 40, 3000}) {
    Collection<Column> c;
    for (int i = 0; i < size; ++i) c.add(named("Campo" + std::to_string(i)));
    ASSERT_EQ(c.Count(), size);
    for (int i = 0; i < size; ++i) {
      const Column* found = c.Find("CAMPO" + std::to_string(i));
      ASSERT_NE(found, nullptr) << size << " " << i;
      EXPECT_EQ(found, &c.Item(i));
    }
    EXPECT_EQ(c.Find("Campo" + std::to_string(size)), nullptr);
    EXPECT_THROW(c.Item("Otro"), Failure);
  }
}

TEST(Collection, ASecondItemOfTheSameNameIsKeptButLookupsFindTheFirst) {
  for (const int before : {0, 30}) {
    Collection<Column> c;
    for (int i = 0; i < before; ++i) c.add(named("x" + std::to_string(i)));
    c.add(named("Nombre"));
    c.add(named("NOMBRE"));
    EXPECT_EQ(c.Count(), before + 2);
    EXPECT_EQ(c.Item("nombre").Name, "Nombre");
    // Removing finds the first; the second is then found.
    EXPECT_TRUE(c.remove("nombre"));
    EXPECT_EQ(c.Item("nombre").Name, "NOMBRE");
  }
}

TEST(Collection, RemoveAndReplaceKeepLookupsRight) {
  for (const int size : {5, 40}) {
    Collection<Column> c;
    for (int i = 0; i < size; ++i) c.add(named("c" + std::to_string(i)));
    EXPECT_TRUE(c.remove("C1"));
    EXPECT_FALSE(c.remove("c1"));
    EXPECT_EQ(c.Find("c1"), nullptr);
    EXPECT_EQ(&c.Item("c2"), &c.Item(1));
    EXPECT_EQ(&c.Item("c" + std::to_string(size - 1)), &c.Item(size - 2));
    c.replace("c2", named("C2"));
    EXPECT_EQ(c.Item("c2").Name, "C2");
    c.replace("c3", named("nuevo"));  // another name: the old one is gone
    EXPECT_EQ(c.Find("c3"), nullptr);
    EXPECT_EQ(&c.Item("nuevo"), &c.Item(2));
    c.replace("ausente", named("ausente"));  // absent: added at the end
    EXPECT_EQ(&c.Item("ausente"), &c.Item(c.Count() - 1));
  }
}

// Two collections take parts of one block, as an index and its key share its columns.
TEST(Collection, AdoptedBlockItemsLiveWhileShared) {
  std::shared_ptr<Column> kept;
  {
    Collection<Column> c, d;
    c.add(named("primero"));
    const auto block = std::make_shared<Column[]>(20);
    for (int i = 0; i < 20; ++i) block[i].Name = "b" + std::to_string(i);
    c.adopt(block, 5, 15);
    d.adopt(block, 0, 5);
    ASSERT_EQ(c.Count(), 16);
    EXPECT_EQ(&c.Item("B7"), &block[7]);
    EXPECT_EQ(c.Item(0).Name, "primero");
    EXPECT_EQ(c.Item(1).Name, "b5");
    EXPECT_EQ(c.Find("b4"), nullptr);
    ASSERT_EQ(d.Count(), 5);
    EXPECT_EQ(&d.Item("b4"), &block[4]);
    kept = c.ItemPtr("b19");
  }
  EXPECT_EQ(kept->Name, "b19");  // the block outlives the collections through the item
}

// A loaded catalog's lists live in its arena; a copy (a clone, a refresh) lives on its own.
TEST(Collection, ACopyOfOneInAnArenaOutlivesTheArena) {
  std::optional<Collection<Column>> copy;
  {
    Arena arena(std::size_t{2} << 20);  // mapped: unmapped when the arena goes
    Collection<Column> c(&arena);
    for (int i = 0; i < 40; ++i) c.add(named("Campo" + std::to_string(i)));
    copy.emplace(c);
  }
  ASSERT_EQ(copy->Count(), 40);
  EXPECT_EQ(copy->Item("CAMPO39").Name, "Campo39");
  copy->add(named("otro"));
  EXPECT_EQ(&copy->Item("otro"), &copy->Item(40));
}

}  // namespace
}  // namespace brenik::platform
