#pragma once

// Random changes of tables, fields, indexes, relations and rows, for long runs on copies of real
// files.

#include <random>
#include <string>
#include <vector>

#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet::test {

// Reads a positive number from the environment, or gives `otherwise`.
int fromEnvironment(const char* name, int otherwise);

// The files BRENIK_FICHEROS names (A,B,...; "generated/NAME" for generated ones), or
// `otherwise`; those that are not there are left out, with a line that says so.
std::vector<std::string> filesFromEnvironment(std::vector<std::string> otherwise);

// Whether a change failed as a refusal, with nothing written: a rule of the database
// (kJetIntegrity, kJetCommand, a table not found), a value or a row the column cannot hold, or
// a damaged file the writer will not change. A failure of the disk or a fault is none.
bool isRefusal(const Failure& f);
// Whether a failure is damage met while reading: "página N: ... dañada (...)".
bool isDamageRead(const Failure& f);

// One random change to one of the file's user tables: add, drop or alter a column (16 types and
// sizes, required with a default or not), set a property, make an index on it (and maybe another
// column; unique, primary, without nulls or ignoring them) or drop an index of the table; or
// make a new table, drop the table, make a relation between the file's tables or take one out;
// or add, change or remove rows of the table.
// A refused change throws the writer's Failure.
struct RandomChange {
  std::string table;  // the table it changes, chosen before it is made
  std::string what;   // what it was
};
RandomChange changeAtRandom(Database& db, std::mt19937& rng, int step);

}  // namespace brenik::jet::test
