#include "platform/AdoNames.h"

#include <utility>

namespace brenik::platform {

namespace {

template <std::size_t N>
const char* lookUp(const std::pair<long long, const char*> (&names)[N], long long n) {
  for (const auto& [number, name] : names)
    if (number == n) return name;
  return nullptr;
}

}  // namespace

const char* adTypeName(long long type) {
  static const std::pair<long long, const char*> names[] = {
      {0, "adEmpty"},           {2, "adSmallInt"},        {3, "adInteger"},
      {4, "adSingle"},          {5, "adDouble"},          {6, "adCurrency"},
      {7, "adDate"},            {8, "adBSTR"},            {10, "adError"},
      {11, "adBoolean"},        {12, "adVariant"},        {14, "adDecimal"},
      {16, "adTinyInt"},        {17, "adUnsignedTinyInt"}, {18, "adUnsignedSmallInt"},
      {19, "adUnsignedInt"},    {20, "adBigInt"},         {21, "adUnsignedBigInt"},
      {64, "adFileTime"},       {72, "adGUID"},           {128, "adBinary"},
      {129, "adChar"},          {130, "adWChar"},         {131, "adNumeric"},
      {133, "adDBDate"},        {134, "adDBTime"},        {135, "adDBTimeStamp"},
      {200, "adVarChar"},       {201, "adLongVarChar"},   {202, "adVarWChar"},
      {203, "adLongVarWChar"},  {204, "adVarBinary"},     {205, "adLongVarBinary"}};
  return lookUp(names, type);
}

const char* adKeyTypeName(long long type) {
  static const std::pair<long long, const char*> names[] = {
      {1, "adKeyPrimary"}, {2, "adKeyForeign"}, {3, "adKeyUnique"}};
  return lookUp(names, type);
}

const char* adRuleName(long long rule) {
  static const std::pair<long long, const char*> names[] = {
      {0, "adRINone"}, {1, "adRICascade"}, {2, "adRISetNull"}, {3, "adRISetDefault"}};
  return lookUp(names, rule);
}

}  // namespace brenik::platform
