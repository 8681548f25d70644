#pragma once

#include "platform/access/pages/PageSpace.h"

namespace brenik::jet {

// One change to a database: pages are changed and allocated in memory, and commit() writes all
// of them or none (through the file's journal). A transaction that ends without commit()
// leaves the database as it was.
class Transaction : public PageSpace {
 public:
  explicit Transaction(Pager& pager);
  ~Transaction() override;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Pager& pager() override { return pager_; }
  std::uint8_t* change(std::uint32_t number) override;
  std::uint32_t allocate() override;
  void release(std::uint32_t number) override;

  void commit();

 private:
  Pager& pager_;
  bool done_ = false;
};

}  // namespace brenik::jet
