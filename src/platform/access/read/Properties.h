#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/format/Bytes.h"
#include "util/Value.h"

namespace brenik::jet {

struct Property {
  std::string name;
  std::uint8_t type = 0;  // Jet column type of the value
  std::uint8_t ddl = 0;   // non-zero when set through data definition
  Value value;
};

// The properties of one object: the object itself (target "") or one of its columns.
struct PropertySet {
  std::string target;
  std::vector<Property> properties;

  // Letter case ignored; null when absent.
  const Property* find(const std::string& name) const;
};

// A decoded LvProp blob of MSysObjects.
struct Properties {
  std::vector<PropertySet> sets;

  // The set for the object ("") or a column, letter case ignored; null when absent.
  const PropertySet* forTarget(const std::string& target) const;
  // The value of a property or Empty when it is not set.
  Value value(const std::string& target, const std::string& name) const;
};

// Decodes a blob ("MR2" in Jet 4, "KKD" in Jet 3). An empty blob has no properties.
Properties decodeProperties(const Bytes& blob, bool unicode);

}  // namespace brenik::jet
