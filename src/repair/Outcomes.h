#pragma once

namespace brenik::repair {

// Texts a repair writes behind the report line of its object.
inline constexpr const char* kCrearOk = "Crear: Ok.";
inline constexpr const char* kCrearError = "Crear: ¡¡Error!!";
inline constexpr const char* kModificarOk = "Modificar: Ok.";
inline constexpr const char* kModificarError = "Modificar: ¡¡Error!!";
inline constexpr const char* kEliminarOk = "Eliminar: Ok.";
inline constexpr const char* kEliminarError = "Eliminar: ¡¡Error!!";

}  // namespace brenik::repair
