#include "platform/access/read/DataPage.h"

#include <string>

namespace brenik::jet {

std::uint16_t rowCount(const Page& page, const Format& format) {
  return page.bytes.u16(format.dataRowCount);
}

RowSpan rowSpan(const Bytes& b, const Format& format, std::uint16_t row) {
  const std::uint16_t count = b.u16(format.dataRowCount);
  if (row >= count)
    b.fail("la fila " + std::to_string(row) + " no existe; la página tiene " +
           std::to_string(count));
  const std::size_t tableEnd = format.dataRowTable + 2u * count;
  const std::uint16_t raw = b.u16(format.dataRowTable + 2u * row);
  const std::size_t start = raw & kRowOffsetMask;
  const std::size_t end =
      row == 0
          ? b.size()
          : static_cast<std::size_t>(b.u16(format.dataRowTable + 2u * (row - 1u)) & kRowOffsetMask);
  if (start < tableEnd || start > end || end > b.size())
    b.fail("la fila " + std::to_string(row) + " ocupa [" + std::to_string(start) + ", " +
           std::to_string(end) + "), fuera del espacio de filas");
  return RowSpan{start, end, (raw & kRowDeleted) != 0, (raw & kRowOverflow) != 0};
}

RowSlot rowOf(const Page& page, const Format& format, std::uint16_t row) {
  const RowSpan s = rowSpan(page.bytes, format, row);
  return RowSlot{page, page.bytes.sub(s.start, s.end - s.start), s.deleted, s.overflow};
}

Page tableDataPage(Pager& pager, std::uint32_t number, std::uint32_t owner) {
  Page page = pager.page(number, "página de datos");
  if (page.type() != kDataPage || page.bytes.u32(4) != owner)
    page.bytes.fail("el mapa de uso de la tabla de la página " + std::to_string(owner) +
                    " la incluye, pero no es una página de datos de esa tabla");
  return page;
}

RowSlot rowAt(Pager& pager, std::uint32_t pointer, const char* what) {
  const Page page = pager.page(pointer >> 8, what);
  return rowOf(page, pager.format(), static_cast<std::uint16_t>(pointer & 0xFF));
}

}  // namespace brenik::jet
