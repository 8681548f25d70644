#include "util/SystemError.h"

#include <cerrno>

namespace brenik {

std::string systemError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "no queda espacio en el disco";
    case EFBIG:
      return "el archivo superaría el tamaño máximo permitido";
    case EACCES:
    case EPERM:
      return "no hay permiso";
    case EROFS:
      return "el disco es de sólo lectura";
    case EIO:
      return "error de lectura o escritura en el disco";
    case ENOENT:
    case ENOTDIR:
      return "no existe";
    case EISDIR:
      return "es una carpeta";
    case EEXIST:
      return "ya existe";
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return "está en uso";
    case EMFILE:
    case ENFILE:
      return "hay demasiados archivos abiertos";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case ELOOP:
      return "hay demasiados enlaces simbólicos en el camino";
    case ENOMEM:
      return "no queda memoria";
    case EXDEV:
      return "está en otro disco";
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ETIMEDOUT:
      return "no se puede llegar al disco de red";
    case ENODEV:
    case ENXIO:
      return "el disco no está disponible";
    default:
      return "error del sistema número " + std::to_string(error);
  }
}

}  // namespace brenik
