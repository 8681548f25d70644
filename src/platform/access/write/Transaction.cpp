#include "platform/access/write/Transaction.h"

#include "platform/access/format/Errors.h"
#include "platform/access/write/UsageMapWriter.h"

namespace brenik::jet {

Transaction::Transaction(Pager& pager) : pager_(pager) {
  if (pager_.staging()) fail("Ya hay un cambio en curso en esta base de datos.");
}

Transaction::~Transaction() {
  if (!done_) pager_.discard();
}

std::uint8_t* Transaction::change(std::uint32_t number) { return pager_.stage(number); }

std::uint32_t Transaction::allocate() {
  const std::uint32_t page = pager_.stageNew();
  markPageUsed(*this, page);
  return page;
}

void Transaction::release(std::uint32_t number) { markPageFree(*this, number); }

void Transaction::commit() {
  pager_.commit();
  done_ = true;
}

}  // namespace brenik::jet
