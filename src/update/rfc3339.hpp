// Checks that a text is an RFC 3339 date-time, such as the publication time
// of an update feed ("2025-06-01T12:00:00Z").
#pragma once

#include <string_view>

namespace crewdesk {

// full-date "T" full-time: YYYY-MM-DD, then hh:mm:ss with an optional
// fraction, then "Z" or an offset +hh:mm / -hh:mm. "T" and "Z" may be lower
// case. The day must exist in its month (leap years included); second 60 is
// accepted as a leap second.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace crewdesk
