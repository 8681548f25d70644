#include "platform/access/read/LongValue.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "página de valores largos";

}  // namespace

std::vector<std::uint8_t> readLongValue(Pager& pager, const Bytes& field) {
  const std::uint32_t head = field.u32(0);
  const std::uint32_t length = head & lvfield::kLengthMask;
  const std::uint32_t pointer = field.u32(4);
  if (head & lvfield::kInline) {
    const Bytes data = field.sub(lvfield::kHeader, length);
    return {data.data(), data.data() + data.size()};
  }
  if (head & lvfield::kSingleRow) {
    const RowSlot row = rowAt(pager, pointer, kWhat);
    if (length > row.bytes.size())
      row.bytes.fail("el valor largo declara " + std::to_string(length) +
                     " bytes y la fila tiene " + std::to_string(row.bytes.size()));
    return {row.bytes.data(), row.bytes.data() + length};
  }
  // A chain: each row starts with the pointer to the next one.
  std::vector<std::uint8_t> out;
  const std::uint64_t fileBytes = std::uint64_t{pager.pageCount()} * pager.format().pageSize;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, fileBytes)));
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t next = pointer;
  while (out.size() < length) {
    if (next == 0)
      field.fail("la cadena del valor largo termina tras " + std::to_string(out.size()) + " de " +
                 std::to_string(length) + " bytes");
    if (!seen.insert(next).second)
      damaged(next >> 8, kWhat, "la cadena del valor largo vuelve a una fila ya leída");
    const RowSlot row = rowAt(pager, next, kWhat);
    next = row.bytes.u32(0);
    const std::size_t take = std::min<std::size_t>(row.bytes.size() - 4, length - out.size());
    out.insert(out.end(), row.bytes.data() + 4, row.bytes.data() + 4 + take);
  }
  return out;
}

}  // namespace brenik::jet
