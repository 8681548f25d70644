#pragma once

#include <cstdint>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

// The pages of a database as one change sees them while it is being made. Reads through
// pager() show what the change has written so far; nothing reaches the file until the change
// is committed, and then all of it does.
class PageSpace {
 public:
  virtual ~PageSpace() = default;

  virtual Pager& pager() = 0;
  const Format& format() { return pager().format(); }

  // A writable copy of an existing page (page size bytes); later reads of the page show it.
  virtual std::uint8_t* change(std::uint32_t number) = 0;
  // A new page, all zero, at the end of the file, marked in use in the database's global
  // usage map. Listing it in a table's usage maps is the caller's business.
  virtual std::uint32_t allocate() = 0;
  // A page nothing uses any more: marked free in the global usage map where the map can say so.
  // Its bytes are left as they are.
  virtual void release(std::uint32_t number) = 0;
};

}  // namespace brenik::jet
