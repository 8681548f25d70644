#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

// A Jet 4 property list (MSysObjects.LvProp) to be edited: values are set or removed by target
// (a column's name, or "" for the object itself) and property name; everything else keeps its
// bytes as read.
class PropertyBlob {
 public:
  // An empty blob is an empty list.
  explicit PropertyBlob(const ByteString& blob);

  // Sets a value as data definition does (its flag set); the target's block and the property's
  // name are added when missing.
  void set(const std::string& target, const std::string& name, std::uint8_t jetType,
           const ByteString& value);
  void remove(const std::string& target, const std::string& name);
  void removeTarget(const std::string& target);
  bool empty() const;

  ByteString bytes() const;

 private:
  struct Record {
    std::uint16_t name = 0;  // index into names_
    ByteString raw;          // the whole record as stored
  };
  struct Chunk {
    std::uint16_t type = 0;
    ByteString raw;      // chunks that are not value blocks, whole
    ByteString header;   // value blocks: header (its length, the target's name)
    std::string target;  // value blocks
    std::vector<Record> records;
  };

  Chunk* find(const std::string& target);
  std::uint16_t nameIndex(const std::string& name);

  std::vector<std::string> names_;
  std::vector<Chunk> chunks_;  // in stored order; the names block is rebuilt from names_
  bool hadNames_ = false;
};

}  // namespace brenik::jet
