#pragma once

#include <string>

// Texts of T-SQL that more than one layer builds.
namespace brenik::platform {

// The name this system gives the primary-key constraint it creates on a SQL Server table.
// Constraint names are unique in a schema, so the table's name is in it.
inline std::string primaryKeyConstraint(const std::string& table) { return "PK_" + table; }

// The position of the character that closes the quote or bracket opening at `open` (a
// doubled closing character stands for itself); s.size() when it is never closed.
std::size_t quotedEnd(const std::string& s, std::size_t open);
// What stands between that opening and its close at `close`, each doubled closing character
// made one.
std::string quotedText(const std::string& s, std::size_t open, std::size_t close);

// True when the text is one expression in parentheses, "((0))" but not "(1)+(2)", with every
// quote and bracket closed and nothing outside them that ends a statement or starts a comment:
// it can follow DEFAULT or WHERE without changing what the statement does.
bool isEnclosedExpression(const std::string& s);

}  // namespace brenik::platform
