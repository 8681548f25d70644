#pragma once

// Two databases that differ in every way a repair mends, for each kind of database.
#include <memory>

#include "support/RunFixture.h"

namespace brenik::test {

inline const char* const kRepairs[] = {"chkRepTableNew",  "chkRepTableElim", "chkRepFldNew",
                                       "chkRepFldElim",   "chkRepFldModif",  "chkRepIdxNuevos",
                                       "chkRepIdxElim",   "chkRepIdxModif",  "chkRepRelNuevas",
                                       "chkRepRelElim",   "chkRepRelModif",  "chkRepDef",
                                       "chkRepCeroSN"};

struct Pair {
  const char* name;
  Dialect model, target;
};

// The zero-length attribute of the last column: it is Jet's, a SQL Server column has no such
// property.
inline Builder& jetZeroLength(Builder& b, Dialect d, bool zeroLength) {
  return d == Dialect::Access ? b.zeroLength(zeroLength) : b;
}

// The model: what the target is to become. Its field Email, missing from the target, allows
// zero-length texts: the field made from it must too.

inline std::shared_ptr<memory::Database> modelo(Dialect d) {
  Builder b(d);
  b.table("Clientes").column("Id", adType::Integer).notNull().text("Nombre", 50);
  jetZeroLength(b, d, true).text("Email", 50);
  return jetZeroLength(b, d, true)
      .column("Importe", adType::Double)
      .column("Saldo", adType::Currency)
      .column("Codigo", adType::WChar, 4)
      .column("Firma", adType::Binary, 8)
      .column("Alta", adType::DBTimeStamp)
      .text("Pais", 20).defaultValue(Value("'ES'"))
      .text("Ciudad", 30)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .index("IdxMod", {"Nombre"}).unique()
      .index("IdxCiudad", {"Ciudad"})
      .table("Pedidos").column("Id", adType::Integer).notNull().column("IdCliente", adType::Integer)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}})
      .foreignKey("PedidosModif", "Clientes", {{"IdCliente", "Id"}}, 0, platform::adRICascade)
      .table("Nueva").column("Id", adType::Integer).notNull().text("Texto", 10)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .build();
}

// The target: a field, index, relation and table missing, one of each too many, and one of
// each changed.
inline std::shared_ptr<memory::Database> destino(Dialect d) {
  Builder b(d);
  b.table("Clientes").column("Id", adType::Integer).notNull().text("Nombre", 50);
  return jetZeroLength(b, d, false)
      .column("Importe", adType::Integer)
      .column("Saldo", adType::Single)
      .text("Codigo", 4)
      .column("Firma", adType::VarBinary, 8)
      .text("Alta", 20)
      .text("Pais", 20)
      .text("Viejo", 10)
      .text("Ciudad", 30)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .index("IdxMod", {"Nombre"})
      .index("IdxViejo", {"Id", "Nombre"})
      .table("Pedidos").column("Id", adType::Integer).notNull().column("IdCliente", adType::Integer)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .foreignKey("PedidosModif", "Clientes", {{"IdCliente", "Id"}})
      .foreignKey("PedidosViejo", "Clientes", {{"IdCliente", "Id"}})
      .table("Sobra").column("Id", adType::Integer)
      .build();
}

}  // namespace brenik::test
