// Calendar times as certificates write them, with their UTC offset kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

// A clock time written with an offset from UTC (0 for the "Z" form).
struct DateTime {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetMinutes = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Seconds since 1970-01-01T00:00:00Z of the instant.
int64_t toUnixSeconds(const DateTime& t);

// The instant `seconds` after 1970-01-01T00:00:00Z, in UTC.
DateTime utcDateTime(int64_t seconds);

// The layouts in which certificates write times. Each is followed by "Z" or
// by a sign and hhmm.
enum class TimeLayout {
  UTCMinutes,   // YYMMDDhhmm
  UTCSeconds,   // YYMMDDhhmmss
  Generalized,  // YYYYMMDDhhmmss
};

// Reads `text` in the layout. Every field must be a valid calendar or clock
// value (no leap second; an offset of at most 23:59); a two-digit year of 50
// to 99 is 1950 to 1999, of 00 to 49 is 2000 to 2049. "Z" gives offset 0.
// The error quotes the text: `time: cannot parse "491231" as YYMMDDhhmmZ:
// missing hour`.
Result<DateTime> parseTime(TimeLayout layout, std::string_view text);

// The text that the layout writes for the time: "Z" for offset 0, otherwise
// the sign and hhmm. Years outside the layout's range are not representable
// and give text that parseTime would not give back.
std::string formatTime(TimeLayout layout, const DateTime& t);

// A time as a person types it (cert-verify --at), in one of the forms of
// RFC 3339 and ISO 8601:
//   YYYY-MM-DD                    (00:00:00 UTC of that day)
//   YYYY-MM-DDThh:mm:ssZ          (UTC)
//   YYYY-MM-DDThh:mm:ss+hh:mm     (or -hh:mm: the offset from UTC)
// with a space in place of the T, and t and z in lower case, allowed. Every
// field must be a valid calendar or clock value (no leap second, no
// fraction of a second). A time without an offset is refused: it would be
// the local time of some zone. The error says in Chinese what is wrong, e.g.
// "2030 年 2 月没有 30 日".
Result<DateTime> parseInstantText(std::string_view text);

// "YYYY-MM-DD": the date of the clock time as written, in its own offset.
std::string formatDate(const DateTime& t);

// RFC 3339 in the offset written: "2026-12-15T13:01:35Z", "2049-12-31T23:59:59+08:00".
std::string formatRfc3339(const DateTime& t);
