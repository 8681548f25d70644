#pragma once

#include <optional>
#include <string>

namespace brenik::platform {

// A column default as T-SQL writes it, from the text a catalog reports: SQL Server's own
// ("(getdate())", "((0))", "(N'a')") or Access's ("Now()", "Date()", "GenGUID()", "Yes",
// "No", "text" in double quotes). Numbers, strings, NULL, function calls and arithmetic of
// these pass; nullopt for anything else (a bare name, an Access date literal, a comment, an
// unclosed quote or parenthesis), which is then not sent.
std::optional<std::string> tsqlDefault(const std::string& expression);

// A default's text reduced so that the same default compares equal however a server keeps it:
// SQL Server stores "0" as "((0))" and "CONVERT(date, getdate())" as
// "(CONVERT([date],getdate()))". Blanks, brackets and outer parentheses go, and letter case
// outside quotes.
std::string comparableDefault(const std::string& tsql);

}  // namespace brenik::platform
