/*
 * Parses, formats and converts calendar times that carry their own UTC offset. parseTime walks the
 * text once with a Scanner, checks each field as it is read, and returns either a complete
 * DateTime or an error built by one shared lambda. The formatters write the stored clock fields as
 * they are; only toUnixSeconds applies the offset. They do not check ranges, so they rely on the
 * fields being valid already.
 */
#include "text/datetime.h"

#include <cstdlib>

#include "text/quote.h"

namespace {
// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no later month.
  y -= m <= 2;
  // Integer division truncates towards zero, so negative years are moved down by 399 to round
  // towards the earlier era. Year -1 gives era -1 and yoe 399, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before the n-th month after March: 31 for April (n =
  // 1), 306 for January (n = 10).
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the days in 400 years, and 719468 the days from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 itself era is 4 and doe 135080, so the sum is 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table; parseTime has checked it before it asks
  // for the length of the month.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

const char* layoutName(TimeLayout layout) {
  switch (layout) {
    case TimeLayout::UTCMinutes: return "YYMMDDhhmmZ";
    case TimeLayout::UTCSeconds: return "YYMMDDhhmmssZ";
    case TimeLayout::Generalized: return "YYYYMMDDhhmmssZ";
  }
  return "";
}

// A cursor over the text that takes fixed-width decimal fields.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // `width` decimal digits, or -1 when they are not there.
  int digits(size_t width) {
    // pos_ never passes the end, so the unsigned subtraction cannot wrap. The cursor moves only
    // after the whole field has been accepted.
    if (text_.size() - pos_ < width) return -1;
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    pos_ += width;
    return v;
  }
  bool atEnd() const { return pos_ == text_.size(); }
  // There is no bounds check here, so call atEnd() first.
  char next() { return text_[pos_++]; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The last two decimal digits of v.
void appendTwo(std::string& out, int v) {
  // The remainder of a negative number is negative in C++, so it is negated to keep both
  // characters digits.
  unsigned u = static_cast<unsigned>(v < 0 ? -(v % 100) : v % 100);
  out += static_cast<char>('0' + u / 10);
  out += static_cast<char>('0' + u % 10);
}

}  // namespace

int64_t toUnixSeconds(const DateTime& t) {
  int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  // The offset is subtracted to reach UTC: 08:00 at +08:00 is 00:00Z. The int64_t days term comes
  // first and widens the sum.
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - int64_t{t.offsetMinutes} * 60;
}

Result<DateTime> parseTime(TimeLayout layout, std::string_view text) {
  auto refuse = [&](std::string_view reason) {
    std::string m = "time: cannot parse ";
    m += quote(text);
    m += " as ";
    m += layoutName(layout);
    m += ": ";
    m += reason;
    return fail(std::move(m));
  };
  Scanner s(text);
  DateTime t;
  if (layout == TimeLayout::Generalized) {
    t.year = s.digits(4);
    if (t.year < 0) return refuse("missing year");
  } else {
    int yy = s.digits(2);
    if (yy < 0) return refuse("missing year");
    t.year = yy >= 50 ? 1900 + yy : 2000 + yy;
  }
  struct Field {
    int* value;
    const char* name;
    int low;
    int high;
  };
  const bool withSeconds = layout != TimeLayout::UTCMinutes;
  // The order is that of the text, and it also matters for the checks: the day's limit depends on
  // the year and month already stored.
  const Field fields[] = {
      {&t.month, "month", 1, 12},
      {&t.day, "day", 1, 31},
      {&t.hour, "hour", 0, 23},
      {&t.minute, "minute", 0, 59},
      {&t.second, "second", 0, 59},
  };
  for (const Field& f : fields) {
    // Without seconds in the layout, t.second keeps its default of 0.
    if (f.value == &t.second && !withSeconds) break;
    *f.value = s.digits(2);
    if (*f.value < 0) return refuse(std::string("missing ") + f.name);
    // The table's 31 for the day is replaced by the real month length, so 29 February passes in
    // 2024 and is refused in 2023.
    int high = f.value == &t.day ? daysInMonth(t.year, t.month) : f.high;
    if (*f.value < f.low || *f.value > high) return refuse(std::string(f.name) + " out of range");
  }
  if (s.atEnd()) return refuse("missing zone");
  char zone = s.next();
  if (zone == '+' || zone == '-') {
    int hh = s.digits(2);
    if (hh < 0) return refuse("missing zone hour");
    if (hh > 23) return refuse("zone hour out of range");
    int mm = s.digits(2);
    if (mm < 0) return refuse("missing zone minute");
    if (mm > 59) return refuse("zone minute out of range");
    // The sign covers hours and minutes together: "-0130" gives -90. "+0000" gives 0, the same as
    // "Z", and is therefore written back as "Z".
    t.offsetMinutes = (zone == '-' ? -1 : 1) * (hh * 60 + mm);
  } else if (zone != 'Z') {
    return refuse("zone is neither Z nor an offset");
  }
  if (!s.atEnd()) return refuse("extra text after the zone");
  return t;
}

namespace {

// "Z" for UTC, else the sign, the hours, `separator` and the minutes.
void appendZone(std::string& out, int offsetMinutes, std::string_view separator) {
  if (offsetMinutes == 0) {
    out += 'Z';
    return;
  }
  // The sign is written separately, so the division works on the magnitude: -90 gives "-", "01",
  // "30".
  const int m = std::abs(offsetMinutes);
  out += offsetMinutes < 0 ? '-' : '+';
  appendTwo(out, m / 60);
  out += separator;
  appendTwo(out, m % 60);
}

}  // namespace

std::string formatTime(TimeLayout layout, const DateTime& t) {
  std::string out;
  if (layout == TimeLayout::Generalized) {
    // Only the four-digit layout gets the century: 2049 is written as "20" and "49" there, and as
    // "49" in the other layouts.
    appendTwo(out, t.year / 100);
  }
  appendTwo(out, t.year % 100);
  appendTwo(out, t.month);
  appendTwo(out, t.day);
  appendTwo(out, t.hour);
  appendTwo(out, t.minute);
  if (layout != TimeLayout::UTCMinutes) appendTwo(out, t.second);
  appendZone(out, t.offsetMinutes, "");
  return out;
}

std::string formatDate(const DateTime& t) {
  std::string out;
  appendTwo(out, t.year / 100);
  appendTwo(out, t.year % 100);
  out += '-';
  appendTwo(out, t.month);
  out += '-';
  appendTwo(out, t.day);
  return out;
}

std::string formatRfc3339(const DateTime& t) {
  std::string out = formatDate(t);
  out += 'T';
  appendTwo(out, t.hour);
  out += ':';
  appendTwo(out, t.minute);
  out += ':';
  appendTwo(out, t.second);
  appendZone(out, t.offsetMinutes, ":");
  return out;
}
