#pragma once

// Checks a document against the JSON Schema keywords docs/informe.schema.json uses (type,
// const, enum, required, properties, additionalProperties, items, oneOf, local $ref); no C++
// validator is packaged in Debian.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brenik::test {

using nlohmann::json;

inline bool hasType(const json& v, const std::string& type) {
  if (type == "null") return v.is_null();
  if (type == "boolean") return v.is_boolean();
  if (type == "integer") return v.is_number_integer();
  if (type == "number") return v.is_number();
  if (type == "string") return v.is_string();
  if (type == "array") return v.is_array();
  if (type == "object") return v.is_object();
  return false;
}

// Adds to `faults` each place where `v` breaks `s`; `root` resolves "#/..." references.
inline void conform(const json& root, const json& s, const json& v, const std::string& at,
                    std::vector<std::string>& faults) {
  if (s.contains("$ref"))
    conform(root, root.at(json::json_pointer(s["$ref"].get<std::string>().substr(1))), v, at,
            faults);
  if (s.contains("const") && v != s["const"]) faults.push_back(at + ": not " + s["const"].dump());
  if (s.contains("enum") && std::find(s["enum"].begin(), s["enum"].end(), v) == s["enum"].end())
    faults.push_back(at + ": " + v.dump() + " not in the enum");
  if (s.contains("type")) {
    const json types = s["type"].is_array() ? s["type"] : json::array({s["type"]});
    if (std::none_of(types.begin(), types.end(), [&](const json& t) { return hasType(v, t); }))
      faults.push_back(at + ": " + v.dump() + " is not of type " + s["type"].dump());
  }
  if (s.contains("oneOf")) {
    int matching = 0;
    for (const json& alternative : s["oneOf"]) {
      std::vector<std::string> none;
      conform(root, alternative, v, at, none);
      matching += none.empty();
    }
    if (matching != 1) faults.push_back(at + ": matches " + std::to_string(matching) + " of oneOf");
  }
  if (v.is_object()) {
    for (const json& name : s.value("required", json::array()))
      if (!v.contains(name.get<std::string>())) faults.push_back(at + ": lacks " + name.dump());
    const json properties = s.value("properties", json::object());
    for (const auto& [key, value] : v.items()) {
      if (properties.contains(key))
        conform(root, properties[key], value, at + "/" + key, faults);
      else if (s.contains("additionalProperties") && s["additionalProperties"] == false)
        faults.push_back(at + ": unexpected " + key);
      else if (s.contains("additionalProperties") && s["additionalProperties"].is_object())
        conform(root, s["additionalProperties"], value, at + "/" + key, faults);
    }
  }
  if (v.is_array() && s.contains("items"))
    for (std::size_t i = 0; i < v.size(); ++i)
      conform(root, s["items"], v[i], at + "/" + std::to_string(i), faults);
}

inline std::vector<std::string> conformance(const json& schema, const json& document) {
  std::vector<std::string> faults;
  conform(schema, schema, document, "", faults);
  return faults;
}

}  // namespace brenik::test
