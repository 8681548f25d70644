#pragma once

namespace brenik::platform {

// The ADO constant names of the numbers a catalog holds, for programs that read a report;
// nullptr for a number ADO gives no name.
const char* adTypeName(long long type);      // DataTypeEnum: 3 -> "adInteger"
const char* adKeyTypeName(long long type);   // KeyTypeEnum: 2 -> "adKeyForeign"
const char* adRuleName(long long rule);      // RuleEnum: 1 -> "adRICascade"

}  // namespace brenik::platform
