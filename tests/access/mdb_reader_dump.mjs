// Prints what the npm package mdb-reader reads of an Access file, as JSON: every table with its
// columns and rows. Binary values become {"hex": ...}, dates {"ms": milliseconds since 1970}; a
// table it cannot read gets {"error": ...}.
import { readFileSync } from "fs";
import MDBReader from "mdb-reader";

const reader = new MDBReader(readFileSync(process.argv[2]));
const names = reader.getTableNames({ normalTables: true, systemTables: true, linkedTables: false });
const value = (v) => {
  if (v === null || v === undefined) return null;
  if (Buffer.isBuffer(v)) return { hex: v.toString("hex").toUpperCase() };
  if (v instanceof Date) return { ms: v.getTime() };
  if (typeof v === "bigint") return v.toString();
  return v;
};
const tables = names.map((name) => {
  try {
    const table = reader.getTable(name);
    const columns = table.getColumns().map((c) => ({ name: c.name, type: c.type, size: c.size }));
    const rows = table.getData().map((row) => columns.map((c) => value(row[c.name])));
    return { name, columns, rows };
  } catch (e) {
    return { name, error: String(e.message) };
  }
});
process.stdout.write(JSON.stringify({ tables }));
