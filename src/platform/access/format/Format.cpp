#include "platform/access/format/Format.h"

namespace brenik::jet {

namespace {

constexpr Format kJet3{
    .version = Version::Jet3,
    .pageSize = 2048,
    .headerKeyLength = 126,
    .dataRowCount = 8,
    .dataRowTable = 10,
    .tdefRowCount = 12,
    .tdefAutoNumber = 16,
    .tdefTableType = 20,
    .tdefMaxColumns = 21,
    .tdefVarColumns = 23,
    .tdefColumnCount = 25,
    .tdefIndexCount = 27,
    .tdefRealIndexCount = 31,
    .tdefUsageMap = 35,
    .tdefFreeMap = 39,
    .tdefBlockEnd = 43,
    .realIndexCountEntry = 8,
    .columnEntry = 18,
    .colNumber = 1,
    .colVarIndex = 3,
    .colRowNumber = 5,
    .colMisc = 7,
    .colScale = 10,
    .colPrecision = 9,
    .colFlags = 13,
    .colFixedOffset = 14,
    .colLength = 16,
    .realIndexEntry = 39,
    .realIndexColumns = 0,
    .realIndexFirstPage = 34,
    .realIndexFlags = 38,
    .logicalIndexEntry = 20,
    .logicalIndexStart = 0,
    .nameLengthBytes = 1,
    .rowCountBytes = 1,
    .unicode = false,
};

constexpr Format kJet4{
    .version = Version::Jet4,
    .pageSize = 4096,
    .headerKeyLength = 128,
    .dataRowCount = 12,
    .dataRowTable = 14,
    .tdefRowCount = 16,
    .tdefAutoNumber = 20,
    .tdefTableType = 40,
    .tdefMaxColumns = 41,
    .tdefVarColumns = 43,
    .tdefColumnCount = 45,
    .tdefIndexCount = 47,
    .tdefRealIndexCount = 51,
    .tdefUsageMap = 55,
    .tdefFreeMap = 59,
    .tdefBlockEnd = 63,
    .realIndexCountEntry = 12,
    .columnEntry = 25,
    .colNumber = 5,
    .colVarIndex = 7,
    .colRowNumber = 9,
    .colMisc = 11,
    .colScale = 12,
    .colPrecision = 11,
    .colFlags = 15,
    .colFixedOffset = 21,
    .colLength = 23,
    .realIndexEntry = 52,
    .realIndexColumns = 4,
    .realIndexFirstPage = 38,
    .realIndexFlags = 46,
    .logicalIndexEntry = 28,
    .logicalIndexStart = 4,
    .nameLengthBytes = 2,
    .rowCountBytes = 2,
    .unicode = true,
};

}  // namespace

const Format& formatFor(Version version) { return version == Version::Jet3 ? kJet3 : kJet4; }

}  // namespace brenik::jet
