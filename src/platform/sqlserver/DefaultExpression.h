#pragma once

#include <optional>
#include <string>

namespace brenik::sqlserver {

// A column default as T-SQL writes it, from the text a catalog reports: SQL Server's own
// ("(getdate())", "((0))", "(N'a')") or Access's ("Now()", "Date()", "GenGUID()", "Yes",
// "No", "text" in double quotes). Numbers, strings, NULL, function calls and arithmetic of
// these pass; nullopt for anything else (a bare name, an Access date literal, a comment, an
// unclosed quote or parenthesis), which is then not sent.
std::optional<std::string> tsqlDefault(const std::string& expression);

}  // namespace brenik::sqlserver
