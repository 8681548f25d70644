#include "platform/access/pages/Source.h"

#include <cstring>

namespace brenik::jet {

namespace {

class MemorySource : public Source {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) override {
    if (length > 0) std::memcpy(out, bytes_.data() + offset, length);
  }
  const std::uint8_t* direct() const override { return bytes_.data(); }
  void write(const std::vector<PageWrite>& pages, std::uint64_t newSize) override {
    if (newSize > bytes_.size()) bytes_.resize(newSize);
    for (const PageWrite& p : pages) std::memcpy(bytes_.data() + p.offset, p.data, p.size);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<Source> memorySource(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace brenik::jet
