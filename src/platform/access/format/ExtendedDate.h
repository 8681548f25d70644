#pragma once

#include <string>

#include "platform/access/format/Bytes.h"

namespace brenik::jet {

// A Date/Time Extended field (Access 2019): 42 bytes of ASCII, the days since 1 January of year 1
// in 19 digits, ':', the time of day in units of 100 ns in 19 digits, ':', the decimal places the
// field shows, a zero byte. Given exactly, as SQL Server writes a datetime2(7):
// "yyyy-mm-dd hh:mm:ss.fffffff". A field of another form is damage.
std::string extendedDateText(const Bytes& field);

}  // namespace brenik::jet
