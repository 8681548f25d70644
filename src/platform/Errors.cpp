#include "platform/Errors.h"

#include "platform/Collection.h"

namespace brenik::platform {

Failure itemNotFound() {
  return Failure(err::kItemNotFound,
                 "No se encontró el elemento en la colección que corresponde con el nombre o el "
                 "ordinal pedido.");
}

Failure objectClosed() {
  return Failure(3704, "No se permite realizar esta operación si el objeto está cerrado.");
}

Failure objectOpen() {
  return Failure(3705, "No se permite realizar esta operación si el objeto está abierto.");
}

Failure noCurrentRecord() {
  return Failure(err::kNoCurrentRecord,
                 "BOF o EOF es True, o el actual registro se eliminó. La operación solicitada "
                 "requiere un registro actual.");
}

void throwItemNotFound() { throw itemNotFound(); }

}  // namespace brenik::platform
