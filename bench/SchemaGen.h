#pragma once

#include <memory>

#include "platform/memory/Database.h"

namespace brenik::bench {

// A model and a target of `tables` tables (20 fields, 3 indexes and one relation each) where
// about one table in twenty differs: new, removed, a field resized, added or dropped, an
// index changed or missing, a relation with another rule.
struct SchemaPair {
  std::shared_ptr<memory::Database> model, target;
};
SchemaPair generate(int tables);

}  // namespace brenik::bench
