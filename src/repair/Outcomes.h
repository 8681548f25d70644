#pragma once

#include <string>

namespace brenik::repair {

// Texts a repair writes behind the report line of its object.
inline constexpr const char* kCrearOk = "Crear: Ok.";
inline constexpr const char* kCrearError = "Crear: ¡¡Error!!";
inline constexpr const char* kModificarOk = "Modificar: Ok.";
inline constexpr const char* kModificarError = "Modificar: ¡¡Error!!";
inline constexpr const char* kEliminarOk = "Eliminar: Ok.";
inline constexpr const char* kEliminarError = "Eliminar: ¡¡Error!!";

// A dry run writes "Guion" where a real run writes "Ok.": "Crear: Guion".
inline std::string enGuion(const std::string& outcome) {
  const std::string ok = "Ok.";
  if (outcome.size() < ok.size() || outcome.compare(outcome.size() - ok.size(), ok.size(), ok) != 0)
    return outcome;
  return outcome.substr(0, outcome.size() - ok.size()) + "Guion";
}

}  // namespace brenik::repair
