/*
 * Validates RFC 3339 date-times with a small cursor parser: every reader takes the text and a
 * position and advances the position only past what it accepted. The readers chain with `&&`, so
 * the first failure ends the check.
 */
#include "update/rfc3339.hpp"

namespace crewdesk {
namespace {

// Reads exactly `count` digits at `pos` and advances past them.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& value) {
  // Checks the room left before reading, so "2025-0" fails at the month without reading past the
  // end.
  if (text.size() - pos < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    // `value` may hold a partial number on failure, and `pos` has not moved; callers use `value`
    // only after success.
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  pos += count;
  return true;
}

bool read_char(std::string_view text, std::size_t& pos, char wanted) {
  if (pos >= text.size() || text[pos] != wanted) return false;
  ++pos;
  return true;
}

bool read_either(std::string_view text, std::size_t& pos, char upper, char lower) {
  return read_char(text, pos, upper) || read_char(text, pos, lower);
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(unsigned year, unsigned month) {
  switch (month) {
    case 2:
      return is_leap_year(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

bool read_full_date(std::string_view text, std::size_t& pos) {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  // Ranges are checked after all digits are read. "2023-02-29" fails because February 2023 has 28
  // days, while year 0000 passes.
  return read_digits(text, pos, 4, year) && read_char(text, pos, '-') &&  //
         read_digits(text, pos, 2, month) && read_char(text, pos, '-') &&  //
         read_digits(text, pos, 2, day) &&                                 //
         month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool read_hours_minutes(std::string_view text, std::size_t& pos) {
  unsigned hour = 0;
  unsigned minute = 0;
  return read_digits(text, pos, 2, hour) && read_char(text, pos, ':') &&  //
         read_digits(text, pos, 2, minute) && hour <= 23 && minute <= 59;
}

// Second 60 is accepted at any hour and minute, for example "12:00:60", not only at 23:59.
bool read_partial_time(std::string_view text, std::size_t& pos) {
  unsigned second = 0;
  if (!read_hours_minutes(text, pos) || !read_char(text, pos, ':') ||  //
      !read_digits(text, pos, 2, second) || second > 60) {
    return false;
  }
  // A fraction may have any number of digits, but a bare "." with no digit after it fails.
  if (read_char(text, pos, '.')) {
    const auto start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  return true;
}

bool read_time_offset(std::string_view text, std::size_t& pos) {
  if (read_either(text, pos, 'Z', 'z')) return true;
  // Offsets reuse the hour and minute limits, so "+24:00" fails, and so does a sign with nothing
  // after it.
  return (read_char(text, pos, '+') || read_char(text, pos, '-')) && read_hours_minutes(text, pos);
}

}  // namespace

// The final position check rejects trailing text: "2025-06-01T12:00:00Z " fails.
bool is_rfc3339_date_time(std::string_view text) {
  std::size_t pos = 0;
  return read_full_date(text, pos) && read_either(text, pos, 'T', 't') && read_partial_time(text, pos) &&
         read_time_offset(text, pos) && pos == text.size();
}

}  // namespace crewdesk
