#include "platform/access/format/Errors.h"

#include <cstring>

#include "platform/access/format/Bytes.h"
#include "util/Failure.h"

namespace brenik::jet {

void damaged(std::uint32_t page, const char* what, const std::string& detail) {
  std::string text = "página " + std::to_string(page) + ": " + what + " dañada";
  if (!detail.empty()) text += " (" + detail + ")";
  throw Failure(kJetFailure, text);
}

void fail(const std::string& description) { throw Failure(kJetFailure, description); }

void refuse(long number, const std::string& description) { throw Failure(number, description); }

float Bytes::f32(std::size_t off) const {
  const std::uint32_t bits = u32(off);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double Bytes::f64(std::size_t off) const {
  const std::uint64_t bits = u64(off);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void Bytes::fail(const std::string& detail) const { damaged(page_, what_, detail); }

void Bytes::outOfBounds(std::size_t offset, std::size_t length) const {
  fail("lectura de " + std::to_string(length) + " bytes en el desplazamiento " +
       std::to_string(offset) + " fuera de los " + std::to_string(size_) + " bytes");
}

}  // namespace brenik::jet
